#pragma once

#include "model/ScanSource.h"
#include "shell/SourceStatus.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QUuid>

#include <optional>
#include <vector>

namespace qv {

// The sidebar's rows: a header row per section, and under it a row per source (or, in an
// empty favourites section, the "No favorites yet" note). Headers and the note can't be
// selected; source rows carry their source's id.
//
// update() changes the rows in place: sections and rows that stay keep their indexes (rows
// are inserted, removed or moved one by one and changed rows announce dataChanged), so the
// view's selection, hover and scroll position survive a mount, a capacity answer or a new
// favourite.
class SidebarItemModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Role {
        sourceIdRole = Qt::UserRole + 1, // QUuid, source rows only
        rowKindRole,                     // RowKind as int
        statusKindRole,                  // SourceStatusLine::Kind as int
        statusTextRole,                  // QString
    };
    enum class RowKind { header, source, placeholder };
    enum class SectionId { thisComputer, external, favorites };

    struct Section {
        SectionId id = SectionId::thisComputer;
        QList<ScanSource> sources;
    };

    // "This Computer" (the startup disk, then the internal volumes) always; "External &
    // Network Volumes" only when there is one; "Favorite Folders" always.
    static std::vector<Section> sections(const ScanSource& thisComputer, const QList<ScanSource>& volumes,
                                         const QList<ScanSource>& favorites);
    static QString sectionTitle(SectionId id);
    static QString emptyFavoritesText();

    explicit SidebarItemModel(QObject* parent = nullptr);
    ~SidebarItemModel() override;

    void update(const std::vector<Section>& sections);

    // The row of the source with that id; invalid when no row shows it.
    QModelIndex indexOf(const QUuid& id) const;
    std::optional<ScanSource> sourceAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A source row, or the placeholder when `source` is empty.
    struct Row {
        std::optional<ScanSource> source;
        SourceStatusLine status;
        QIcon icon;

        QUuid key() const { return source ? source->id : QUuid(); }
    };
    struct SectionRows {
        SectionId id;
        std::vector<Row> rows;
    };

    static std::vector<Row> rowsOf(const Section& section);
    void updateRows(int sectionRow, std::vector<Row> next);
    int sectionRowOf(quintptr internalId) const;
    const Row* rowAt(const QModelIndex& index) const;

    std::vector<SectionRows> sections_;
};

} // namespace qv
