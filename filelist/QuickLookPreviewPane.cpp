/*
 * Shows one selected node on either of two stacked pages: a hint when there is none, or a
 * scrolling page of facts above a live preview. The constructor builds the widgets once, and
 * refresh() copies the stored node into them after each change of selection. The buttons read the
 * stored node when clicked, so they need no update of their own. The separate preview window is
 * created on first use and then kept; refresh() passes it a newly selected node only while it is
 * visible.
 */
#include "filelist/QuickLookPreviewPane.h"

#include "filelist/Divider.h"
#include "filelist/FilePreviewView.h"
#include "filelist/PlainTextLabels.h"
#include "filelist/RowPresentation.h"
#include "filelist/RowStyle.h"
#include "map/Symbols.h"
#include "platform/qt/FileRevealer.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel otherwise guesses whether its text is markup, and the kind, size and date labels are
    // filled from data about files.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    QLabel* label = plainLabel(text, parent);
    QPalette faded = label->palette();
    faded.setColor(QPalette::WindowText, secondaryTextColor(faded, QPalette::WindowText));
    label->setPalette(faded);
    return label;
}

// The button has no text, so the accessible name is what a screen reader can announce. The icon is
// set later by paintButtonSymbols().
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
    // The qualification matters: an unqualified call would find this member first and recurse
    // without end.
    return qv::kindText(node);
}

// For a node that takes no space of its own the logical size is given, and the suffix keeps it
// from being read as space used on disk.
QString QuickLookPreviewPane::sizeText(const FileNode& node) {
    if (takesNoSpaceOfItsOwn(node))
        return byteCountText(node.logicalSize()) + QStringLiteral(" of content");
    return byteCountText(node.allocatedSize());
}

QuickLookPreviewPane::QuickLookPreviewPane(std::function<void(const FileNodePtr&)> onGetInfo, QWidget* parent)
    : QWidget(parent), onGetInfo_(std::move(onGetInfo)), pages_(new QStackedLayout(this)) {
    emptyState_ = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(emptyState_);
    emptyLayout->addStretch(1);
    QLabel* hint = secondaryLabel(QStringLiteral("Select a file to preview"), emptyState_);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    emptyLayout->addWidget(hint);
    emptyLayout->addStretch(1);
    pages_->addWidget(emptyState_);

    // A low pane scrolls its facts and preview rather than squeezing them over each other.
    content_ = new QScrollArea(this);
    // The page follows the width of the scroll area, which makes long values wrap; the horizontal
    // scroll bar is off, so nothing could be reached sideways.
    content_->setWidgetResizable(true);
    content_->setFrameShape(QFrame::NoFrame);
    content_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_->setBackgroundRole(QPalette::Window);
    // Created without a parent because content_->setWidget() below takes ownership of it.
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
    // Starts from the label's own font so that only the weight differs from the surrounding text.
    QFont headline = name_->font();
    headline.setBold(true);
    name_->setFont(headline);
    titleColumn->addWidget(name_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    revealButton_ = symbolButton(QStringLiteral("Show in File Manager"), details);
    connect(revealButton_, &QToolButton::clicked, this, &QuickLookPreviewPane::reveal);
    buttons->addWidget(revealButton_);
    quickLookButton_ = symbolButton(QStringLiteral("Quick Look"), details);
    connect(quickLookButton_, &QToolButton::clicked, this, &QuickLookPreviewPane::openPreviewWindow);
    buttons->addWidget(quickLookButton_);
    // Without a callback the button is not created and infoButton_ stays null, so other code must
    // test it before use.
    if (onGetInfo_) {
        infoButton_ = symbolButton(QStringLiteral("Get Info"), details);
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
    // Caption and value are both aligned to the top, which keeps the caption level with the first
    // line when the value wraps. The lambda captures locals by reference and is used only within
    // this constructor.
    auto addFact = [&](int row, const QString& label, QWidget* value) {
        facts->addWidget(secondaryLabel(label, details), row, 0, Qt::AlignRight | Qt::AlignTop);
        facts->addWidget(value, row, 1, Qt::AlignTop);
    };
    kind_ = plainLabel({}, details);
    kind_->setWordWrap(true);
    addFact(0, QStringLiteral("Kind"), kind_);
    // The pane may be narrower than a date: the values wrap rather than being cut off.
    size_ = plainLabel({}, details);
    size_->setWordWrap(true);
    addFact(1, QStringLiteral("Size"), size_);
    modified_ = plainLabel({}, details);
    modified_->setWordWrap(true);
    addFact(2, QStringLiteral("Modified"), modified_);
    path_ = new SelectableTextView(2, details);
    addFact(3, QStringLiteral("Path"), path_);
    detailsLayout->addLayout(facts);

    // The note has a container that includes its divider, so a single setVisible() in refresh()
    // shows or hides the line and the text together.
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
    QLabel* noteTitle = plainLabel(QStringLiteral("Shares space with another copy"), sharedNote_);
    QFont medium = noteTitle->font();
    medium.setPointSizeF(medium.pointSizeF() * 0.9);
    medium.setWeight(QFont::Medium);
    noteTitle->setFont(medium);
    noteText->addWidget(noteTitle);
    QLabel* noteBody = secondaryLabel(
        QStringLiteral(
            "This file's data is stored once and used by more than one file. Quorvane counts that space "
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

    column->addWidget(details);
    column->addWidget(new Divider(page));
    preview_ = new FilePreviewView(page);
    // Only the preview has a stretch factor, so spare height goes to it and not to the facts.
    column->addWidget(preview_, 1);
    content_->setWidget(page);
    pages_->addWidget(content_);

    // These two calls come last because they use the buttons, labels, pages and preview created
    // above without checking them, apart from infoButton_. With no node selected yet, refresh()
    // brings up the hint.
    paintButtonSymbols();
    refresh();
}

// The symbols take the palette's colours, so they are drawn again when it changes.
void QuickLookPreviewPane::paintButtonSymbols() {
    const QColor color = secondaryTextColor(palette(), QPalette::WindowText);
    // The icons are rendered for the screen's pixel ratio, so they stay sharp on high-density
    // displays.
    const qreal ratio = devicePixelRatioF();
    revealButton_->setIcon(symbolIcon(Symbol::magnifyingGlass, color, 16, ratio));
    quickLookButton_->setIcon(symbolIcon(Symbol::eye, color, 16, ratio));
    if (infoButton_)
        infoButton_->setIcon(symbolIcon(Symbol::infoCircle, color, 16, ratio));
    // The link symbol has a fixed orange, unlike the button symbols, whose colour comes from the
    // palette.
    linkSymbol_->setPixmap(symbolIcon(Symbol::link, QColor(0xf0, 0x8c, 0x1a), 12, ratio).pixmap(12, 12));
}

void QuickLookPreviewPane::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        paintButtonSymbols();
    QWidget::changeEvent(event);
}

QuickLookPreviewPane::~QuickLookPreviewPane() = default;

void QuickLookPreviewPane::setSelectedNode(const FileNodePtr& node) {
    // A node equal to the current one returns before refresh(), so the facts are not filled in
    // again and the preview is not given the node a second time.
    if (node == selectedNode_)
        return;
    selectedNode_ = node;
    refresh();
}

void QuickLookPreviewPane::setRevealer(FileRevealer* revealer) {
    revealer_ = revealer;
}

void QuickLookPreviewPane::refresh() {
    // This stands before the early return so that the preview is also told when the selection
    // becomes empty. The labels keep their old text in that case, but they are on the page that is
    // no longer shown.
    preview_->setNode(selectedNode_);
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
    // The test is for the presence of a date, not for its value, so a timestamp of 0 is shown as a
    // date and only a missing one becomes a dash.
    modified_->setText(date ? mediumDateTimeText(*date) : QStringLiteral("\u2014"));
    path_->setText(displayPath(node));
    sharedNote_->setVisible(node.sharesStorage());
    pages_->setCurrentWidget(content_);
    // A hidden window is left as it is, which avoids loading a preview nobody sees;
    // openPreviewWindow() sets the node itself before showing the window again.
    if (previewWindow_ && previewWindow_->isVisible()) {
        windowPreview_->setNode(selectedNode_);
        previewWindow_->setWindowTitle(displayName(node));
    }
}

void QuickLookPreviewPane::reveal() {
    if (!selectedNode_)
        return;
    // The path is taken from the node and not from the text on display, where displayText() may
    // have replaced characters.
    const std::string path = selectedNode_->url();
    if (revealer_) {
        revealer_->reveal(path);
        return;
    }
    // With no revealer set, a desktop one is made for this single call.
    DesktopFileRevealer desktop;
    desktop.reveal(path);
}

// A window of its own showing the selected node larger; it follows the selection while it is
// open.
void QuickLookPreviewPane::openPreviewWindow() {
    if (!selectedNode_)
        return;
    if (!previewWindow_) {
        // Qt::Window makes it a top-level window although the pane is its parent, so it is still
        // destroyed with the pane. Closing it only hides it, as it is not set to delete on close,
        // and both pointers stay valid for the next time.
        previewWindow_ = new QWidget(this, Qt::Window);
        previewWindow_->setObjectName(QStringLiteral("previewWindow"));
        auto* layout = new QVBoxLayout(previewWindow_);
        layout->setContentsMargins(0, 0, 0, 0);
        windowPreview_ = new FilePreviewView(previewWindow_);
        layout->addWidget(windowPreview_);
        previewWindow_->resize(720, 540);
    }
    windowPreview_->setNode(selectedNode_);
    previewWindow_->setWindowTitle(displayName(*selectedNode_));
    previewWindow_->show();
    // show() does not bring forward a window that is already open behind others, so it is raised
    // and activated as well.
    previewWindow_->raise();
    previewWindow_->activateWindow();
}

} // namespace qv
