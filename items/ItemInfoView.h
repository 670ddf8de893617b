#pragma once

#include "model/core/FileNode.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

namespace qv {

// One fact of the information sheet.
struct ItemInfoRow {
    QString label;
    QString value;
    // A divider spanning the grid stands before the row.
    bool hasDividerBefore = false;

    friend bool operator==(const ItemInfoRow&, const ItemInfoRow&) = default;
};

// The facts the sheet shows for `node`, in order; rows that do not apply are left out.
std::vector<ItemInfoRow> itemInfoRows(const FileNode& node);

// The Properties sheet of one node: its name and a Done button above a scrolling grid of
// facts. Window-modal over its parent. Done calls `onDismiss`, in which the host closes the
// sheet; Escape and the window's close button do the same, so the host always hears of it.
class ItemInfoView : public QDialog {
    Q_OBJECT

public:
    ItemInfoView(FileNodePtr node, std::function<void()> onDismiss, QWidget* parent = nullptr);
    ~ItemInfoView() override;

    const FileNodePtr& node() const { return node_; }

    static constexpr int kMinimumWidth = 400;
    static constexpr int kMinimumHeight = 260;
    static constexpr int kMaximumWidth = 520;

public Q_SLOTS:
    void reject() override;

private:
    void dismiss();

    FileNodePtr node_;
    std::function<void()> onDismiss_;
};

} // namespace qv
