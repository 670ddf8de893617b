/*
 * Turns a node into a list of labelled facts and lays them out once, in the constructor, as a
 * fixed header above a scrolling two-column grid. Nothing reads the node again afterwards, so an
 * open sheet keeps the facts it was built with. The Done button and reject() both end in
 * dismiss(), which leaves closing to the host's callback and closes the dialog itself only when
 * there is none.
 */
#include "items/ItemInfoView.h"

#include "items/Divider.h"
#include "items/PlainTextLabels.h"
#include "items/RowPresentation.h"
#include "items/RowStyle.h"
#include "items/Symbols.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

// Name, Path and the two sizes are there for every node; the others depend on it. A dated file
// that is neither shared, hidden, restricted nor in the cloud gives five rows: Name, Path, Logical
// Size, Allocated Size and Modified.
std::vector<ItemInfoRow> itemInfoRows(const FileNode& node) {
    std::vector<ItemInfoRow> rows;
    // Directional controls are shown as marks: the user sees what the name really holds.
    rows.push_back(
        {QCoreApplication::translate("ItemInfoView", "Name"), withVisibleBidiControls(displayName(node))});
    rows.push_back({QCoreApplication::translate("ItemInfoView", "Path"),
                    withVisibleBidiControls(displayText(node.url()))});
    // The trailing true asks for a divider, which sets the sizes apart from the name and path.
    rows.push_back({QCoreApplication::translate("ItemInfoView", "Logical Size"),
                    byteCountText(node.logicalSize()), true});
    rows.push_back({QCoreApplication::translate("ItemInfoView", "Allocated Size"),
                    takesNoSpaceOfItsOwn(node)
                        ? QCoreApplication::translate("ItemInfoView", "None of its own")
                        : byteCountText(node.allocatedSize())});
    if (node.sharesStorage())
        rows.push_back(
            {QCoreApplication::translate("ItemInfoView", "Shared storage"),
             QCoreApplication::translate(
                 "ItemInfoView", "This data is stored once but exists under more than one name. Deleting "
                                 "any one of them frees nothing; the space comes back when every copy is "
                                 "gone.")});
    // The divider belongs to this row, so a node without a date loses both, and whatever follows
    // joins the sizes without a line between.
    if (const auto date = node.modificationDate())
        rows.push_back(
            {QCoreApplication::translate("ItemInfoView", "Modified"), mediumDateTimeText(*date), true});
    switch (node.cloudStatus()) {
    case CloudStatus::notApplicable:
        break;
    case CloudStatus::cloudPlaceholder:
        rows.push_back({QCoreApplication::translate("ItemInfoView", "Cloud"),
                        QCoreApplication::translate("ItemInfoView", "Placeholder (not downloaded)")});
        break;
    case CloudStatus::cloudDownloaded:
        rows.push_back({QCoreApplication::translate("ItemInfoView", "Cloud"),
                        QCoreApplication::translate("ItemInfoView", "Downloaded locally")});
        break;
    }
    if (node.isHidden())
        rows.push_back({QCoreApplication::translate("ItemInfoView", "Hidden"),
                        QCoreApplication::translate("ItemInfoView", "Yes")});
    if (node.isRestricted())
        rows.push_back({QCoreApplication::translate("ItemInfoView", "Restricted"),
                        QCoreApplication::translate("ItemInfoView", "Yes")});
    return rows;
}

// `node` has been moved from once the body runs, so the body reads node_. A null node is allowed
// and gives the header with the document symbol above an empty grid.
ItemInfoView::ItemInfoView(FileNodePtr node, std::function<void()> onDismiss, QWidget* parent)
    : QDialog(parent), node_(std::move(node)), onDismiss_(std::move(onDismiss)) {
    setWindowModality(Qt::WindowModal);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setMaximumWidth(kMaximumWidth);
    if (node_)
        setWindowTitle(tr("%1 Properties").arg(withVisibleBidiControls(displayName(*node_))));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(8);
    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("symbol"));
    const bool isFolder = node_ && node_->isDirectory();
    symbol->setPixmap(symbolIcon(isFolder ? Symbol::folder : Symbol::doc,
                                 palette().color(QPalette::WindowText), 16, devicePixelRatioF())
                          .pixmap(16, 16));
    symbol->setAccessibleName(isFolder ? QStringLiteral("folder") : QStringLiteral("doc"));
    header->addWidget(symbol);
    auto* title = new ClampedTextLabel(1, this);
    title->setObjectName(QStringLiteral("title"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    if (node_)
        title->setText(displayName(*node_));
    // Replaces the policy the label set for itself, height-for-width flag included; a one-line
    // label is one line tall at any width, so nothing is lost.
    title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addWidget(title, 1);
    auto* done = new QPushButton(QCoreApplication::translate("ItemInfoView", "Done"), this);
    // The button has no keyboard shortcut: Return must not close the sheet by accident.
    done->setAutoDefault(false);
    done->setDefault(false);
    connect(done, &QPushButton::clicked, this, &ItemInfoView::dismiss);
    header->addWidget(done);
    outer->addLayout(header);

    outer->addWidget(new Divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so narrowing the sheet wraps the values again
    // instead of pushing them out of sight, where no horizontal bar could reach them.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(scroll);
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    // Counts grid rows, dividers included, so it runs ahead of the facts: Name 0, Path 1, divider
    // 2, Logical Size 3, Allocated Size 4, divider 5, Modified 6.
    int row = 0;
    if (node_) {
        for (const ItemInfoRow& fact : itemInfoRows(*node_)) {
            if (fact.hasDividerBefore) {
                grid->addWidget(new Divider(content), row++, 0, 1, 2);
            }
            auto* label = new QLabel(fact.label, content);
            label->setTextFormat(Qt::PlainText);
            QPalette faded = label->palette();
            faded.setColor(QPalette::WindowText, secondaryTextColor(faded, QPalette::WindowText));
            label->setPalette(faded);
            grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
            auto* value = new SelectableTextView(4, content);
            // The name is the translated label, so looking a value up by it depends on the
            // language in use.
            value->setObjectName(fact.label);
            value->setText(fact.value);
            grid->addWidget(value, row, 1, Qt::AlignTop);
            ++row;
        }
    }
    // The empty row after the last fact takes the spare height, which keeps the facts together at
    // the top.
    grid->setRowStretch(row, 1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    resize(kMinimumWidth + 40, 320);
}

ItemInfoView::~ItemInfoView() = default;

void ItemInfoView::dismiss() {
    // The callback must not call reject(), which leads straight back here. The qualified call
    // below matters for the same reason: a plain reject() would reach the override and recurse
    // without end.
    if (onDismiss_)
        onDismiss_();
    else
        QDialog::reject();
}

// QDialog calls this for Escape and from its close event, and ignores that event if the dialog is
// still visible afterwards; the window therefore stays until the callback hides it.
void ItemInfoView::reject() {
    dismiss();
}

} // namespace qv
