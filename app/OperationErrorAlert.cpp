/*
 * Shows the failure message in one of two forms, a wrapped label or a scrolling box, and calls the
 * owner back once when the dialog ends. The constructor picks the form from the message's size;
 * done() handles the callback.
 */
#include "app/OperationErrorAlert.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace qv {

OperationErrorAlert::OperationErrorAlert(const QString& message, std::function<void()> onOK, QWidget* parent)
    : QDialog(parent), onOK_(std::move(onOK)) {
    setWindowTitle(title());
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* heading = new QLabel(title(), this);
    heading->setTextFormat(Qt::PlainText);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    top->addWidget(heading, 1);
    layout->addLayout(top);

    // Seven line breaks make eight lines, the most the label takes; an eighth break selects the
    // scrolling box. The length test catches a message with few but very long lines, which would
    // wrap into a tall label.
    if (message.count(u'\n') < kLinesShownWithoutScrolling && message.size() < 2000) {
        auto* text = new QLabel(message, this);
        text->setObjectName(QStringLiteral("message"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
        setMinimumWidth(420);
    } else {
        auto* text = new QPlainTextEdit(this);
        text->setObjectName(QStringLiteral("message"));
        text->setReadOnly(true);
        text->setPlainText(message);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        text->setMinimumSize(520, 240);
        layout->addWidget(text, 1);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

OperationErrorAlert::~OperationErrorAlert() = default;

void OperationErrorAlert::done(int result) {
    // OK, Escape and the close button all end the alert the same way.
    QDialog::done(result);
    // The callback is moved out before it runs, so a second done() cannot repeat it, and it may
    // delete this dialog, as no member is used afterwards.
    if (auto onOK = std::exchange(onOK_, nullptr))
        onOK();
}

} // namespace qv
