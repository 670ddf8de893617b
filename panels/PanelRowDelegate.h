#pragma once

#include "model/core/FileNode.h"

#include <QStyledItemDelegate>

#include <functional>

namespace qv {

class CleanupListStore;
class SettingsStore;

// What the panels' table and tree cells draw beyond text: the cleanup checkbox, the cloud
// badge and a name faded for a folder the scan could not read. The delegate asks its host
// which node a cell shows and which kind of cell it is.
class PanelRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Cell { text, checkbox, cloud, name };
    struct Host {
        std::function<Cell(const QModelIndex&)> cellKind;
        std::function<FileNodePtr(const QModelIndex&)> nodeAt;
        // Whether the node may act at all (a junk row whose node left the tree may not);
        // empty: always.
        std::function<bool(const FileNode&)> isLive;
    };

    PanelRowDelegate(Host host, CleanupListStore* store, SettingsStore* settings, QObject* parent = nullptr);
    ~PanelRowDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Draws the cell's background (selection, alternate rows) without text.
    static void paintBackground(QPainter* painter, const QStyleOptionViewItem& option);
    // Draws a row checkbox for `node` centred in `cell`: the shared appearance, faded and
    // unchecked when the node may no longer act.
    static void paintRowCheckbox(QPainter& painter, const QPalette& palette, const QRect& cell,
                                 const FileNode& node, bool isLive, const CleanupListStore& store,
                                 const SettingsStore& settings);

private:
    Host host_;
    CleanupListStore* store_;
    SettingsStore* settings_;
};

} // namespace qv
