/*
 * Shows the items a deletion would affect and reports the user's answer through two callbacks. The
 * constructor moves the content into a small read-only table model, which the list asks for text,
 * icons and tooltips as rows are drawn. The confirm button and Return lead to onConfirm_, while
 * Escape, Cancel and the window's close button lead to onCancel_. Neither path closes the dialog,
 * so its owner has to do that from the callbacks.
 */
#include "app/DeletionConfirmationView.h"

#include "items/Divider.h"

#include "items/PlainTextLabels.h"
#include "items/RowPresentation.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

namespace qv {

namespace {

// The sheet's rows: the name and the size label. Read on demand, so a sheet of ten
// thousand items opens as fast as one of ten.
class ItemModel : public QAbstractTableModel {
public:
    // The entries must not be null, as data() dereferences them unchecked. The icons are fetched
    // once here because data() runs again for each cell drawn.
    ItemModel(std::vector<FileNodePtr> items, std::function<QString(const FileNode&)> sizeLabel,
              QString sizeHeading, std::function<QString(const FileNode&)> sizeToolTip, QObject* parent)
        : QAbstractTableModel(parent), items_(std::move(items)), sizeLabel_(std::move(sizeLabel)),
          sizeHeading_(std::move(sizeHeading)), sizeToolTip_(std::move(sizeToolTip)),
          folderIcon_(QApplication::style()->standardIcon(QStyle::SP_DirIcon)),
          fileIcon_(QApplication::style()->standardIcon(QStyle::SP_FileIcon)) {}

    // A valid parent is a row, and rows have no children. Without this check the tree view would
    // find the whole list again beneath each item.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(items_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }

    QVariant data(const QModelIndex& index, int role) const override {
        // Guards against rows past the end: with three items, row 3 gives an empty value.
        if (!index.isValid() || size_t(index.row()) >= items_.size())
            return {};
        const FileNode& node = *items_[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            // Bidirectional control characters can make a name read in another order than it is
            // stored, so they are made visible before the user decides about the file. Without a
            // size callback the second column stays blank.
            return index.column() == 0 ? withVisibleBidiControls(displayText(node.name()))
                                       : (sizeLabel_ ? sizeLabel_(node) : QString());
        case Qt::DecorationRole:
            return index.column() == 0 ? QVariant(node.isDirectory() ? folderIcon_ : fileIcon_) : QVariant();
        case Qt::ToolTipRole:
            // An empty tip becomes an invalid QVariant, so no tooltip appears over the size. The
            // name column shows the item's full location instead, since the name may be elided.
            if (index.column() == 1) {
                const QString tip = sizeToolTip_ ? sizeToolTip_(node) : QString();
                return tip.isEmpty() ? QVariant() : QVariant(plainToolTip(tip));
            }
            return plainToolTip(withVisibleBidiControls(displayText(node.url())));
        case Qt::TextAlignmentRole:
            return index.column() == 1 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::ForegroundRole:
            // The palette is read on each call, so the dimmed colour follows a change of theme at
            // the next repaint.
            return index.column() == 1 ? QVariant(QApplication::palette().brush(QPalette::PlaceholderText))
                                       : QVariant();
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal)
            return {};
        // The class is named because ItemModel has no Q_OBJECT; a plain tr() would look in the
        // base class's translation context.
        if (role == Qt::DisplayRole)
            return section == 0 ? DeletionConfirmationView::tr("Name") : sizeHeading_;
        if (role == Qt::TextAlignmentRole && section == 1)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }

private:
    std::vector<FileNodePtr> items_;
    std::function<QString(const FileNode&)> sizeLabel_;
    QString sizeHeading_;
    std::function<QString(const FileNode&)> sizeToolTip_;
    QIcon folderIcon_;
    QIcon fileIcon_;
};

} // namespace

DeletionConfirmationView::DeletionConfirmationView(Content content, std::function<void()> onConfirm,
                                                   std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent), onConfirm_(std::move(onConfirm)), onCancel_(std::move(onCancel)),
      list_(new QTreeView(this)) {
    setMinimumSize(420, 320);
    resize(480, 420);
    setWindowTitle(content.title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 16, 16, 16);
    headerLayout->setSpacing(4);
    auto* title = new QLabel(content.title, header);
    title->setObjectName(QStringLiteral("title"));
    // A label guesses its format by default and would render text that looks like markup; plain
    // text shows it as written.
    title->setTextFormat(Qt::PlainText);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    auto* subtitle = new QLabel(content.subtitle, header);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    headerLayout->addWidget(title);
    headerLayout->addWidget(subtitle);
    layout->addWidget(header);
    layout->addWidget(new Divider(this));

    list_->setObjectName(QStringLiteral("items"));
    // Must be read before the next statement moves sizeHeading away; afterwards the string could
    // be empty and the header wrongly hidden.
    const bool headed = !content.sizeHeading.isEmpty();
    // A view doesn't own its model, so the list is made its parent and deletes it.
    list_->setModel(new ItemModel(std::move(content.items), std::move(content.sizeLabel),
                                  std::move(content.sizeHeading), std::move(content.sizeToolTip), list_));
    list_->setRootIsDecorated(false);
    // Lets the view measure one row and use that height for all, which keeps long lists quick to
    // lay out.
    list_->setUniformRowHeights(true);
    list_->setHeaderHidden(!headed);
    // The list is only for reading: with no selection and no focus, the keyboard stays with the
    // buttons.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setTextElideMode(Qt::ElideMiddle);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMinimumHeight(180);
    // The name column takes the spare width and the size column only what it needs. Modes for
    // sections 0 and 1 can be set only after setModel(), as the header has no sections before it.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The size column fits the rows in sight: measuring the first thousand of a long list laid
    // out each label's text every time the sheet opened, resized or closed.
    list_->header()->setResizeContentsPrecision(0);
    layout->addWidget(list_, 1);
    layout->addWidget(new Divider(this));

    // Cancel, then the action at the trailing end, the one Return presses.
    auto* buttons = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(12, 12, 12, 12);
    buttonRow->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), buttons);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Keeps Cancel from becoming the default button when it gets the focus; Space still presses
    // it.
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(content.confirmLabel, buttons);
    confirm->setObjectName(QStringLiteral("confirm"));
    confirm->setDefault(true);
    confirm->setAutoDefault(true);
    connect(cancel, &QPushButton::clicked, this, &DeletionConfirmationView::reject);
    connect(confirm, &QPushButton::clicked, this, [this] {
        if (onConfirm_)
            onConfirm_();
    });
    buttonRow->addWidget(cancel);
    buttonRow->addWidget(confirm);
    layout->addWidget(buttons);
    confirm->setFocus();
}

DeletionConfirmationView::~DeletionConfirmationView() = default;

// The base reject() is deliberately not called, so the dialog stays open until the host ends it.
// Calling reject() or close() on the visible dialog only runs onCancel_ again, so the host needs
// another way, such as done() or hiding it.
void DeletionConfirmationView::reject() {
    // Escape, the Cancel button and the window's close button all end up here; the host
    // closes the sheet in answer.
    if (onCancel_)
        onCancel_();
}

void DeletionConfirmationView::keyPressEvent(QKeyEvent* event) {
    // Reached only if the focused widget left the key unhandled; a focused confirm button clicks
    // itself, so one press confirms once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        if (onConfirm_)
            onConfirm_();
        return;
    }
    // Escape becomes reject() here. Enter on the keypad carries a keypad modifier, misses the test
    // above and reaches the confirm button through QDialog's default button handling.
    QDialog::keyPressEvent(event);
}

} // namespace qv
