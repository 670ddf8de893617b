#pragma once

#include "model/FileNode.h"

#include <QWidget>

#include <functional>

namespace qv {

// The preview beside the lower pane. Stand-in until the preview is built: it is empty.
class QuickLookPreviewPane : public QWidget {
    Q_OBJECT

public:
    // `onGetInfo`, when given, adds a Get Info button to the header.
    explicit QuickLookPreviewPane(std::function<void(const FileNodePtr&)> onGetInfo = {},
                                  QWidget* parent = nullptr);
    ~QuickLookPreviewPane() override;

    // None shows the empty state.
    void setSelectedNode(const FileNodePtr& node);
    const FileNodePtr& selectedNode() const { return selectedNode_; }

private:
    std::function<void(const FileNodePtr&)> onGetInfo_;
    FileNodePtr selectedNode_;
};

} // namespace qv
