#pragma once

#include "model/core/FileNode.h"

#include <QString>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;

namespace qv {

class ClampedTextLabel;
class FilePreviewView;
class FileRevealer;

// The preview beside the lower pane: a live preview of the selected node's file, then its
// icon, name and buttons (show in the file manager, a larger preview in a window of its own,
// and Properties where the host offers it), its kind, size, date and path, and a note for
// data stored once for several names; in a wide pane the preview stands beside the rest.
// With nothing selected, a short hint.
class QuickLookPreviewPane : public QWidget {
    Q_OBJECT

public:
    // `onProperties`, when given, adds a Properties button to the header.
    explicit QuickLookPreviewPane(std::function<void(const FileNodePtr&)> onProperties = {},
                                  QWidget* parent = nullptr);
    ~QuickLookPreviewPane() override;

    // None shows the empty state.
    void setSelectedNode(const FileNodePtr& node);
    const FileNodePtr& selectedNode() const { return selectedNode_; }

    // Who shows items in the file manager; null restores the desktop's own. The revealer
    // must outlive the pane.
    void setRevealer(FileRevealer* revealer);

    // The "Kind" row: "Folder", the type's description, "XYZ File" or "File".
    static QString kindText(const FileNode& node);
    // The "Size" row: the content's size for data stored once and charged to another copy,
    // otherwise the allocated size.
    static QString sizeText(const FileNode& node);

    // From this width on, the preview stands beside the facts.
    static constexpr int kSideBySideWidth = 420;
    static constexpr int kMinimumPreviewHeight = 96;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class QuickLookPreviewPaneInspector;

    void refresh();
    void refreshPreviewWindow();
    void arrange();
    void paintButtonSymbols();
    void reveal();
    void openPreviewWindow();

    std::function<void(const FileNodePtr&)> onProperties_;
    FileNodePtr selectedNode_;
    FileRevealer* revealer_ = nullptr;
    QStackedLayout* pages_;
    QWidget* emptyState_;
    QScrollArea* content_;
    QLabel* icon_;
    ClampedTextLabel* name_;
    QToolButton* revealButton_;
    QToolButton* previewButton_;
    QToolButton* infoButton_ = nullptr;
    QLabel* linkSymbol_;
    QLabel* kind_;
    QLabel* size_;
    QLabel* modified_;
    ClampedTextLabel* path_;
    QWidget* sharedNote_;
    FilePreviewView* preview_;
    QBoxLayout* arrangement_;
    QWidget* previewDivider_;
    // The larger preview, opened by the Preview button; it follows the selection while open.
    QWidget* previewWindow_ = nullptr;
    QStackedLayout* windowPages_ = nullptr;
    FilePreviewView* windowPreview_ = nullptr;
};

} // namespace qv
