/*
 * Shows a node's name above a Done button that only calls the callback, so the owner of the dialog
 * has to close it.
 */
#include "filelist/ItemInfoView.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

ItemInfoView::ItemInfoView(FileNodePtr node, std::function<void()> onDismiss, QWidget* parent)
    : QDialog(parent), node_(std::move(node)), onDismiss_(std::move(onDismiss)) {
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(this);
    // A file name may look like markup; as plain text it is shown literally.
    name->setTextFormat(Qt::PlainText);
    // A null node leaves the label empty.
    if (node_)
        name->setText(QString::fromUtf8(node_->name().data(), qsizetype(node_->name().size())));
    layout->addWidget(name);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* done = buttons->addButton(tr("Done"), QDialogButtonBox::AcceptRole);
    connect(done, &QPushButton::clicked, this, [this] {
        if (onDismiss_)
            onDismiss_();
    });
    layout->addWidget(buttons);
}

ItemInfoView::~ItemInfoView() = default;

} // namespace qv
