/*
 * Builds a strip of widgets once in the constructor, then keeps it in step with the cleanup list.
 * The store's itemsChanged signal schedules a refresh, which takes a new CleanupTotals from the
 * store and derives every label, tooltip, visibility and enabled state from it. Button clicks go
 * the other way: four run the callbacks handed in by the owner, and Clear Selection empties the
 * store directly.
 */
#include "app/CleanupListBar.h"

#include "app/CleanupTexts.h"
#include "items/Divider.h"
#include "items/RowPresentation.h"
#include "items/SizeText.h"
#include "model/CleanupListStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qv {

CleanupListBar::CleanupListBar(CleanupListStore* store, Callbacks callbacks, QWidget* parent)
    : QFrame(parent), store_(store), callbacks_(std::move(callbacks)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new Divider(this));

    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("cleanupBarRow"));
    row->setAutoFillBackground(true);
    row->setBackgroundRole(QPalette::Window);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 28, 6);
    layout->setSpacing(12);
    outer->addWidget(row);

    // The count above its totals: in one line with the five buttons they would not fit a
    // window of the default width.
    auto* summary = new QWidget(row);
    auto* summaryLayout = new QVBoxLayout(summary);
    summaryLayout->setContentsMargins(0, 0, 0, 0);
    summaryLayout->setSpacing(1);
    status_ = new QLabel(summary);
    status_->setObjectName(QStringLiteral("status"));
    // Plain text keeps QLabel from guessing that a string is rich text and rendering it as markup.
    status_->setTextFormat(Qt::PlainText);
    summaryLayout->addWidget(status_);
    auto* totalsRow = new QHBoxLayout;
    totalsRow->setContentsMargins(0, 0, 0, 0);
    totalsRow->setSpacing(14);
    summaryLayout->addLayout(totalsRow);
    layout->addWidget(summary);

    QFont caption = font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    // Makes one caption and value pair and adds it to the totals row. The widgets belong to their
    // Qt parents, so Total holds plain pointers that refresh() uses later. Capturing by reference
    // works because the lambda is only called inside this constructor.
    auto makeTotal = [&](const QString& label, const char* name) {
        Total total;
        total.box = new QWidget(row);
        total.box->setObjectName(QString::fromLatin1(name));
        auto* pair = new QHBoxLayout(total.box);
        pair->setContentsMargins(0, 0, 0, 0);
        pair->setSpacing(4);
        auto* title = new QLabel(label, total.box);
        title->setForegroundRole(QPalette::PlaceholderText);
        title->setFont(caption);
        total.value = new QLabel(total.box);
        total.value->setObjectName(QStringLiteral("value"));
        total.value->setTextFormat(Qt::PlainText);
        total.value->setFont(caption);
        pair->addWidget(title);
        pair->addWidget(total.value);
        totalsRow->addWidget(total.box);
        return total;
    };
    toTrash_ = makeTotal(tr("To Trash:"), "toTrash");
    toFree_ = makeTotal(tr("To free via Remove Download:"), "toFree");
    toMove_ = makeTotal(tr("To Move/Copy:"), "toMove");
    totalsRow->addStretch(1);

    layout->addStretch(1);

    // The action is a pointer to a member of Callbacks, so the click handler looks the function up
    // in callbacks_ when the button is pressed. A null action leaves the button unconnected for
    // the caller to wire.
    auto makeButton = [&](const QString& title, const char* name, const QString& toolTip,
                          std::function<void()> CleanupListBar::Callbacks::*action) {
        auto* button = new QPushButton(title, row);
        button->setObjectName(QString::fromLatin1(name));
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setAutoDefault(false);
        if (!toolTip.isEmpty())
            button->setToolTip(plainToolTip(toolTip));
        if (action)
            connect(button, &QPushButton::clicked, this, [this, action] {
                // Calling an empty std::function throws, so a callback that was not supplied makes
                // the click do nothing.
                if (callbacks_.*action)
                    (callbacks_.*action)();
            });
        layout->addWidget(button);
        return button;
    };
    copy_ = makeButton(tr("Copy to\u2026"), "copyTo", tr("Copy selected items to a chosen folder"),
                       &Callbacks::onCopyTo);
    move_ = makeButton(tr("Move to\u2026"), "moveTo", tr("Move selected items to a chosen folder"),
                       &Callbacks::onMoveTo);
    removeDownload_ =
        makeButton(tr("Remove Download"), "removeDownload",
                   tr("Evict cloud-downloaded items, freeing local space without losing the cloud copy"),
                   &Callbacks::onRemoveDownload);
    trash_ = makeButton(tr("Move to Trash"), "moveToTrash",
                        tr("Move selected items to the Trash (Ctrl+Backspace)"), &Callbacks::onMoveToTrash);
    clear_ = makeButton(tr("Clear Selection"), "clearSelection", {}, nullptr);
    connect(clear_, &QPushButton::clicked, this, &CleanupListBar::clearSelection);

    // Totals walk the whole list; items added one by one in a burst cost one walk per turn.
    connect(store_, &CleanupListStore::itemsChanged, this, [this] {
        // The exchange returns the old flag: of three changes in one turn, the first sets it and
        // starts the timer, and the other two return here.
        if (std::exchange(refreshPending_, true))
            return;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the refresh, so a change signalled from then on schedules a new one
            // instead of being dropped.
            refreshPending_ = false;
            refresh();
        });
    });
    // The store may already hold items, and no signal announces those. This must come last, since
    // refresh() touches every label and button made above.
    refresh();
}

CleanupListBar::~CleanupListBar() = default;

void CleanupListBar::clearSelection() {
    store_->removeAll();
}

// Everything shown comes from one snapshot, so the labels and buttons agree with each other.
// Between a change and the scheduled refresh, totals() still gives the previous snapshot.
void CleanupListBar::refresh() {
    totals_ = CleanupTotals::of(*store_);
    status_->setText(cleanupStatusText(totals_.itemCount));
    QFont statusFont = status_->font();
    statusFont.setWeight(totals_.itemCount == 0 ? QFont::Normal : QFont::DemiBold);
    status_->setFont(statusFont);
    status_->setForegroundRole(totals_.itemCount == 0 ? QPalette::PlaceholderText : QPalette::WindowText);

    const bool listed = totals_.itemCount > 0;
    // A total of zero is hidden even when items are listed: with 4096 trashable bytes and nothing
    // downloaded, the Trash total shows and the Remove Download total does not.
    auto show = [listed](Total& total, int64_t bytes) {
        total.box->setVisible(listed && bytes > 0);
        total.value->setText(byteCountText(bytes));
    };
    show(toTrash_, totals_.trashableAllocatedSize);
    // Without the callback the total is passed as 0, which hides it along with its button.
    show(toFree_, callbacks_.onRemoveDownload ? totals_.downloadedAllocatedSize : 0);
    show(toMove_, totals_.totalLogicalSize);
    // The Trash frees space on disk and a move carries data; the two measures differ for
    // nearly every file, so each total says which one it adds up.
    toTrash_.box->setToolTip(
        plainToolTip(trashTotalToolTip(totals_.trashableLogicalSize, totals_.trashableAllocatedSize)));
    toMove_.box->setToolTip(
        plainToolTip(transferTotalToolTip(totals_.totalLogicalSize, totals_.totalAllocatedSize)));

    copy_->setEnabled(totals_.totalLogicalSize >= 1);
    move_->setEnabled(totals_.totalLogicalSize >= 1);
    removeDownload_->setEnabled(totals_.downloadedAllocatedSize >= 1);
    removeDownload_->setVisible(bool(callbacks_.onRemoveDownload));
    // Goes by count, not bytes, so a trashable item that takes no space still enables the button.
    trash_->setEnabled(totals_.trashableCount > 0);
    clear_->setEnabled(listed);
}

} // namespace qv
