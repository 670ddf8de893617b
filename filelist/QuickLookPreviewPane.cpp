#include "filelist/QuickLookPreviewPane.h"

namespace qv {

QuickLookPreviewPane::QuickLookPreviewPane(std::function<void(const FileNodePtr&)> onGetInfo, QWidget* parent)
    : QWidget(parent), onGetInfo_(std::move(onGetInfo)) {}

QuickLookPreviewPane::~QuickLookPreviewPane() = default;

void QuickLookPreviewPane::setSelectedNode(const FileNodePtr& node) {
    selectedNode_ = node;
}

} // namespace qv
