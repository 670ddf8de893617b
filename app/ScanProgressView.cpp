/*
 * Builds the column shown during a scan: capacity, pulse animation, the source's name, a Cancel
 * button and a quotation. Both constructors hand over to build() and differ only in the quote view
 * they create. The source is read during construction and not kept, so the texts do not follow
 * later changes to it. Cancelling only calls the owner's callback; the view neither stops the scan
 * nor closes itself.
 */
#include "app/ScanProgressView.h"

#include "app/ScanPulseView.h"
#include "app/ScanQuoteView.h"
#include "items/PlainTextLabels.h"
#include "shell/SourceStatus.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

ScanProgressView::ScanProgressView(const ScanSource& source, std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), onCancel_(std::move(onCancel)) {
    build(source, new ScanQuoteView(this));
}

ScanProgressView::ScanProgressView(const ScanSource& source, std::function<void()> onCancel,
                                   std::vector<Quote> quotes, QWidget* parent)
    : QWidget(parent), onCancel_(std::move(onCancel)) {
    build(source, new ScanQuoteView(std::move(quotes), false, this));
}

ScanProgressView::~ScanProgressView() = default;

// A source without known figures gives an empty string, which build() takes as the sign to leave
// the line out.
QString ScanProgressView::capacityText(const ScanSource& source) {
    return freeOfTotalText(source).value_or(QString());
}

QString ScanProgressView::scanningText(const ScanSource& source) {
    return QCoreApplication::translate("ScanProgressView", "Scanning %1\u2026")
        .arg(isolatedText(source.displayName));
}

// Runs once per view, from a constructor: it installs the widget's layout, and Qt refuses a second
// one.
void ScanProgressView::build(const ScanSource& source, ScanQuoteView* quotes) {
    quoteView_ = quotes;
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addStretch();

    const QString capacity = capacityText(source);
    if (!capacity.isEmpty()) {
        auto* label = new QLabel(capacity, this);
        label->setObjectName(QStringLiteral("capacity"));
        label->setTextFormat(Qt::PlainText);
        QFont headline = label->font();
        headline.setBold(true);
        // Scaled from the inherited font, so it follows the user's size: 10 pt becomes 11 pt.
        headline.setPointSizeF(headline.pointSizeF() * 1.1);
        label->setFont(headline);
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }

    layout->addWidget(new ScanPulseView(this), 0, Qt::AlignHCenter);

    auto* scanning = new QLabel(scanningText(source), this);
    scanning->setObjectName(QStringLiteral("scanning"));
    scanning->setTextFormat(Qt::PlainText);
    // A palette role rather than a fixed colour, so the muted text follows a switch between light
    // and dark.
    scanning->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(scanning, 0, Qt::AlignHCenter);

    auto* cancel = new QPushButton(QCoreApplication::translate("ScanProgressView", "Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Escape clicks the button, so key and mouse take the same path to the callback.
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_();
    });
    layout->addWidget(cancel, 0, Qt::AlignHCenter);

    layout->addSpacing(24);
    layout->addWidget(quotes);
    // An aligned widget gets its size hint instead of the full column width; the minimum keeps the
    // quotation at least 440 wide.
    quotes->setMinimumWidth(440);
    layout->setAlignment(quotes, Qt::AlignHCenter);
    // Shares the spare height with the stretch at the top, which centres the column vertically.
    layout->addStretch();
}

} // namespace qv
