#include "items/QuickLookPreviewPane.h"

#include "items/Divider.h"
#include "items/FilePreviewView.h"
#include "items/PlainTextLabels.h"
#include "items/RowPresentation.h"
#include "items/RowStyle.h"
#include "items/Symbols.h"
#include "items/WindowCloseKeys.h"
#include "platform/qt/FileRevealer.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

// The larger preview's window; it says when it is closed, so that it lets go of its node.
class PreviewWindow : public QWidget {
    Q_OBJECT

public:
    explicit PreviewWindow(QWidget* owner) : QWidget(owner, Qt::Window) {}

Q_SIGNALS:
    void hidden();

protected:
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        Q_EMIT hidden();
    }
};

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    // A role, not a colour of its own: it follows a switch between light and dark.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QToolButton* symbolButton(const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

QString QuickLookPreviewPane::kindText(const FileNode& node) {
    return qv::kindText(node);
}

QString QuickLookPreviewPane::sizeText(const FileNode& node) {
    if (takesNoSpaceOfItsOwn(node))
        return tr("%1 of content").arg(byteCountText(node.logicalSize()));
    return byteCountText(node.allocatedSize());
}

QuickLookPreviewPane::QuickLookPreviewPane(std::function<void(const FileNodePtr&)> onGetInfo, QWidget* parent)
    : QWidget(parent), onGetInfo_(std::move(onGetInfo)), pages_(new QStackedLayout(this)) {
    emptyState_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(emptyState_);
    emptyLayout->addStretch(1);
    QLabel* hint = secondaryLabel(tr("Select a file to preview"), emptyState_);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    emptyLayout->addWidget(hint);
    emptyLayout->addStretch(1);
    pages_->addWidget(emptyState_);

    // A low pane scrolls its facts and preview rather than squeezing them over each other.
    content_ = new QScrollArea(this);
    content_->setWidgetResizable(true);
    content_->setFrameShape(QFrame::NoFrame);
    content_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->setBackgroundRole(QPalette::Window);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* details = new QWidget(page);
    details->setBackgroundRole(QPalette::Window);
    details->setAutoFillBackground(true);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(12, 12, 12, 12);
    detailsLayout->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    icon_ = new QLabel(details);
    icon_->setFixedSize(32, 32);
    header->addWidget(icon_, 0, Qt::AlignTop);
    auto* titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(4);
    name_ = new ClampedTextLabel(2, details);
    QFont headline = name_->font();
    headline.setBold(true);
    name_->setFont(headline);
    titleColumn->addWidget(name_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    revealButton_ = symbolButton(tr("Show in File Manager"), details);
    connect(revealButton_, &QToolButton::clicked, this, &QuickLookPreviewPane::reveal);
    buttons->addWidget(revealButton_);
    quickLookButton_ = symbolButton(tr("Preview"), details);
    connect(quickLookButton_, &QToolButton::clicked, this, &QuickLookPreviewPane::openPreviewWindow);
    buttons->addWidget(quickLookButton_);
    if (onGetInfo_) {
        infoButton_ = symbolButton(tr("Properties"), details);
        connect(infoButton_, &QToolButton::clicked, this, [this] {
            if (selectedNode_)
                onGetInfo_(selectedNode_);
        });
        buttons->addWidget(infoButton_);
    }
    buttons->addStretch(1);
    titleColumn->addLayout(buttons);
    header->addLayout(titleColumn, 1);
    detailsLayout->addLayout(header);
    detailsLayout->addWidget(new Divider(details));

    auto* facts = new QGridLayout;
    facts->setHorizontalSpacing(8);
    facts->setVerticalSpacing(4);
    facts->setColumnStretch(1, 1);
    auto addFact = [&](int row, const QString& label, QWidget* value) {
        facts->addWidget(secondaryLabel(label, details), row, 0, Qt::AlignRight | Qt::AlignTop);
        facts->addWidget(value, row, 1, Qt::AlignTop);
    };
    kind_ = plainLabel({}, details);
    kind_->setWordWrap(true);
    addFact(0, tr("Kind"), kind_);
    // The pane may be narrower than a date: the values wrap rather than being cut off.
    size_ = plainLabel({}, details);
    size_->setWordWrap(true);
    addFact(1, tr("Size"), size_);
    modified_ = plainLabel({}, details);
    modified_->setWordWrap(true);
    addFact(2, tr("Modified"), modified_);
    // One line, cut in the middle: the folder it is in and its own name both show; the
    // whole path is the tool tip.
    path_ = new ClampedTextLabel(1, details);
    path_->setElideMode(Qt::ElideMiddle);
    addFact(3, tr("Path"), path_);
    detailsLayout->addLayout(facts);

    sharedNote_ = new QWidget(details);
    auto* noteColumn = new QVBoxLayout(sharedNote_);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(8);
    noteColumn->addWidget(new Divider(sharedNote_));
    auto* note = new QHBoxLayout;
    note->setSpacing(6);
    linkSymbol_ = new QLabel(sharedNote_);
    note->addWidget(linkSymbol_, 0, Qt::AlignTop);
    auto* noteText = new QVBoxLayout;
    noteText->setSpacing(2);
    QLabel* noteTitle = plainLabel(tr("Shares space with another copy"), sharedNote_);
    noteTitle->setWordWrap(true);
    QFont medium = noteTitle->font();
    medium.setPointSizeF(medium.pointSizeF() * 0.9);
    medium.setWeight(QFont::Medium);
    noteTitle->setFont(medium);
    noteText->addWidget(noteTitle);
    QLabel* noteBody = secondaryLabel(
        tr("This file's data is stored once and used by more than one file. Quorvane counts that space "
           "against the other copy, so this one adds nothing to the total. Removing only this copy "
           "won't free space \u2014 the data stays until every copy is gone."),
        sharedNote_);
    QFont caption = noteBody->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.9);
    noteBody->setFont(caption);
    noteBody->setWordWrap(true);
    noteText->addWidget(noteBody);
    note->addLayout(noteText, 1);
    noteColumn->addLayout(note);
    detailsLayout->addWidget(sharedNote_);

    // The picture comes first, so that it shows without scrolling in a low pane; a wide pane
    // puts it beside the facts.
    preview_ = new FilePreviewView(page);
    arrangement_ = new QBoxLayout(QBoxLayout::TopToBottom);
    arrangement_->setSpacing(0);
    arrangement_->addWidget(preview_);
    previewDivider_ = new Divider(page);
    arrangement_->addWidget(previewDivider_);
    arrangement_->addWidget(details, 1, Qt::AlignTop);
    column->addLayout(arrangement_);
    column->addStretch(1);
    content_->setWidget(page);
    pages_->addWidget(content_);

    paintButtonSymbols();
    arrange();
    refresh();
}

// Narrow: the picture above the facts, as tall as the pane's width allows but leaving room
// below it; wide: the picture on the left half, as tall as the pane.
void QuickLookPreviewPane::arrange() {
    const QSize area = size();
    const bool sideBySide = area.width() >= kSideBySideWidth;
    arrangement_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    previewDivider_->setVisible(!sideBySide);
    if (sideBySide) {
        preview_->setFixedSize(area.width() / 2, std::max(kMinimumPreviewHeight, area.height()));
    } else {
        preview_->setMinimumWidth(0);
        preview_->setMaximumWidth(QWIDGETSIZE_MAX);
        preview_->setFixedHeight(std::clamp(std::min(area.width(), area.height() * 11 / 20),
                                            kMinimumPreviewHeight,
                                            std::max(kMinimumPreviewHeight, area.width())));
    }
}

void QuickLookPreviewPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// The symbols take the palette's colours, so they are drawn again when it changes.
void QuickLookPreviewPane::paintButtonSymbols() {
    const QColor color = secondaryTextColor(palette(), QPalette::WindowText);
    const qreal ratio = devicePixelRatioF();
    revealButton_->setIcon(symbolIcon(Symbol::magnifyingGlass, color, 16, ratio));
    quickLookButton_->setIcon(symbolIcon(Symbol::eye, color, 16, ratio));
    if (infoButton_)
        infoButton_->setIcon(symbolIcon(Symbol::infoCircle, color, 16, ratio));
    linkSymbol_->setPixmap(symbolIcon(Symbol::link, QColor(0xf0, 0x8c, 0x1a), 12, ratio).pixmap(12, 12));
}

void QuickLookPreviewPane::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        paintButtonSymbols();
    QWidget::changeEvent(event);
}

QuickLookPreviewPane::~QuickLookPreviewPane() = default;

void QuickLookPreviewPane::setSelectedNode(const FileNodePtr& node) {
    if (node == selectedNode_)
        return;
    selectedNode_ = node;
    refresh();
}

void QuickLookPreviewPane::setRevealer(FileRevealer* revealer) {
    revealer_ = revealer;
}

void QuickLookPreviewPane::refresh() {
    preview_->setNode(selectedNode_);
    refreshPreviewWindow();
    if (!selectedNode_) {
        pages_->setCurrentWidget(emptyState_);
        return;
    }
    const FileNode& node = *selectedNode_;
    icon_->setPixmap(icon(node).pixmap(32, 32));
    name_->setText(displayName(node));
    kind_->setText(kindText(node));
    size_->setText(sizeText(node));
    const auto date = node.modificationDate();
    modified_->setText(date ? mediumDateTimeText(*date) : QStringLiteral("\u2014"));
    path_->setText(displayPath(node));
    sharedNote_->setVisible(node.sharesStorage());
    pages_->setCurrentWidget(content_);
}

// The open window shows the selection, or its hint when nothing is selected; a closed one
// holds no node (for a folder that would be the whole tree it came from).
void QuickLookPreviewPane::refreshPreviewWindow() {
    if (!previewWindow_)
        return;
    const FileNodePtr shown = previewWindow_->isVisible() ? selectedNode_ : FileNodePtr();
    windowPreview_->setNode(shown);
    windowPages_->setCurrentIndex(shown ? 1 : 0);
    previewWindow_->setWindowTitle(shown ? displayName(*shown) : tr("Preview"));
}

void QuickLookPreviewPane::reveal() {
    if (!selectedNode_)
        return;
    const std::string path = selectedNode_->url();
    if (revealer_) {
        revealer_->reveal(path);
        return;
    }
    DesktopFileRevealer desktop;
    desktop.reveal(path);
}

// A window of its own showing the selected node larger; it follows the selection while it is
// open.
void QuickLookPreviewPane::openPreviewWindow() {
    if (!selectedNode_)
        return;
    if (!previewWindow_) {
        auto* window = new PreviewWindow(this);
        connect(window, &PreviewWindow::hidden, this, &QuickLookPreviewPane::refreshPreviewWindow);
        previewWindow_ = window;
        previewWindow_->setObjectName(QStringLiteral("previewWindow"));
        windowPages_ = new QStackedLayout(previewWindow_);
        QLabel* hint = secondaryLabel(tr("Select a file to preview"), previewWindow_);
        hint->setAlignment(Qt::AlignCenter);
        windowPages_->addWidget(hint);
        windowPreview_ = new FilePreviewView(previewWindow_);
        windowPages_->addWidget(windowPreview_);
        // Escape and Ctrl+W close it, and Space as it opened from the keyboard.
        addCloseKeys(previewWindow_, {QKeySequence(Qt::Key_Space)});
        previewWindow_->resize(720, 540);
    }
    if (!previewWindow_->isVisible()) {
        // Centred over the window it was opened from.
        const QRect over = window()->frameGeometry();
        previewWindow_->move(over.center() -
                             QPoint(previewWindow_->width() / 2, previewWindow_->height() / 2));
    }
    previewWindow_->show();
    refreshPreviewWindow();
    previewWindow_->raise();
    previewWindow_->activateWindow();
}

} // namespace qv

#include "QuickLookPreviewPane.moc"
