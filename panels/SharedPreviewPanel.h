#pragma once

#include "model/core/FileNode.h"

#include <QPointer>

class QWidget;

namespace qv {

class FilePreviewView;

// The one preview window the System Junk rows show their items in (the other lists preview
// in the window's preview pane). Asked to preview an item while it is open, it shows the new
// item in place; while closed, it opens and comes to the front. Lives for the process.
class SharedPreviewPanel {
public:
    static SharedPreviewPanel& shared();

    void preview(const FileNodePtr& node);
    // The item shown last; none before the first preview.
    const FileNodePtr& item() const { return item_; }
    // The window, once it has been made.
    QWidget* window() const { return window_; }

private:
    SharedPreviewPanel() = default;

    FileNodePtr item_;
    QPointer<QWidget> window_;
    FilePreviewView* view_ = nullptr;
};

} // namespace qv
