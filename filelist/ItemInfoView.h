#pragma once

#include "model/FileNode.h"

#include <QDialog>

#include <functional>

namespace qv {

// The item information sheet of one node. Stand-in until it is built: the name and a
// Done button, which calls `onDismiss`.
class ItemInfoView : public QDialog {
    Q_OBJECT

public:
    ItemInfoView(FileNodePtr node, std::function<void()> onDismiss, QWidget* parent = nullptr);
    ~ItemInfoView() override;

    const FileNodePtr& node() const { return node_; }

private:
    FileNodePtr node_;
    std::function<void()> onDismiss_;
};

} // namespace qv
