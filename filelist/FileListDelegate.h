#pragma once

#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <optional>

namespace qv {

class CleanupListStore;
class FileListTableModel;
class SettingsStore;

// Paints every cell of the folder list from the row's node: the cleanup checkbox, icon and
// name (faded for a folder the scan could not read, tinted while its map segment is
// highlighted), kind, date, size or the shared-storage mark, and the cloud badge. Names are
// drawn as plain text, elided at the cell's end.
class FileListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using HighlightedID = std::function<std::optional<int64_t>()>;

    // The models must outlive the delegate.
    FileListDelegate(const FileListTableModel* model, const CleanupListStore* cleanupListStore,
                     const SettingsStore* settingsStore, HighlightedID highlightedID,
                     QObject* parent = nullptr);
    ~FileListDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const FileListTableModel* model_;
    const CleanupListStore* cleanupListStore_;
    const SettingsStore* settingsStore_;
    HighlightedID highlightedID_;
};

} // namespace qv
