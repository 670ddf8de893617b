/*
 * Builds the sidebar's two-level tree from the current sources and keeps it in step with them.
 * sections() sorts the sources into ordered groups; update() compares those with the stored
 * sections_ and applies the difference as removals, moves and insertions, each announced to the
 * views. The const queries read the same sections_ and tell a header from a row by the index's
 * internal id. Rows carry their status line and icon ready-made, so data() only picks a field.
 */
#include "shell/SidebarItemModel.h"

#include "shell/SourceIcons.h"

#include <QCoreApplication>

#include <algorithm>

namespace qv {

namespace {

// A header's internal id is 0; a row's is its section's id plus one, which stays the same
// while sections come and go above it.
quintptr internalIdOf(SidebarItemModel::SectionId id) {
    // The first section's enumerator is 0, so without the added one its rows would pass for
    // headers. The ids come out as 1, 2 and 3.
    return quintptr(id) + 1;
}

} // namespace

std::vector<SidebarItemModel::Section> SidebarItemModel::sections(const ScanSource& thisComputer,
                                                                  const QList<ScanSource>& volumes,
                                                                  const QList<ScanSource>& favorites) {
    Section internal{SectionId::thisComputer, {thisComputer}};
    Section external{SectionId::external, {}};
    // Whatever is not an internal volume goes to the external group. Both groups keep the order of
    // `volumes`, and the startup disk, already in place, stays first.
    for (const ScanSource& volume : volumes)
        (volume.kind == ScanSourceKind::internalVolume ? internal : external).sources.push_back(volume);
    std::vector<Section> result{std::move(internal)};
    if (!external.sources.isEmpty())
        result.push_back(std::move(external));
    result.push_back(Section{SectionId::favorites, favorites});
    return result;
}

QString SidebarItemModel::sectionTitle(SectionId id) {
    switch (id) {
    case SectionId::thisComputer:
        return QCoreApplication::translate("SidebarView", "This Computer");
    case SectionId::external:
        return QCoreApplication::translate("SidebarView", "External & Network Volumes");
    case SectionId::favorites:
        break;
    }
    return QCoreApplication::translate("SidebarView", "Favorite Folders");
}

QString SidebarItemModel::emptyFavoritesText() {
    return QCoreApplication::translate("SidebarView", "No favorites yet");
}

SidebarItemModel::SidebarItemModel(QObject* parent) : QAbstractItemModel(parent) {}

SidebarItemModel::~SidebarItemModel() = default;

std::vector<SidebarItemModel::Row> SidebarItemModel::rowsOf(const Section& section) {
    std::vector<Row> rows;
    for (const ScanSource& source : section.sources)
        rows.push_back(Row{source, sourceStatusLine(source), sourceIcon(source)});
    // The note is a row with no source, so its key is the null id. Once a first favourite arrives,
    // that key is missing from the new list and updateRows() removes the note like any other row.
    if (rows.empty() && section.id == SectionId::favorites)
        rows.push_back(Row{});
    return rows;
}

void SidebarItemModel::update(const std::vector<Section>& next) {
    // Going from the back keeps the positions still to be visited valid after an erase. When
    // external disappears from three sections, row 1 goes and favourites moves up from 2 to 1,
    // where the second loop finds it matching.
    for (int i = int(sections_.size()) - 1; i >= 0; --i) {
        const SectionId id = sections_[size_t(i)].id;
        if (std::none_of(next.begin(), next.end(), [id](const Section& s) { return s.id == id; })) {
            beginRemoveRows({}, i, i);
            sections_.erase(sections_.begin() + i);
            endRemoveRows();
        }
    }
    // Sections keep one fixed order, so after the removals a mismatch is a new section.
    for (size_t i = 0; i < next.size(); ++i) {
        if (i < sections_.size() && sections_[i].id == next[i].id) {
            updateRows(int(i), rowsOf(next[i]));
            continue;
        }
        beginInsertRows({}, int(i), int(i));
        sections_.insert(sections_.begin() + qsizetype(i), SectionRows{next[i].id, rowsOf(next[i])});
        endInsertRows();
    }
}

// Turns the stored rows into `next` by key, with each begin/end pair enclosing one change to the
// vector. With A B C stored and C A D wanted, B is removed, C moves from row 1 to row 0, A already
// fits, and D is inserted at row 2.
void SidebarItemModel::updateRows(int sectionRow, std::vector<Row> next) {
    const QModelIndex parent = index(sectionRow, 0);
    std::vector<Row>& rows = sections_[size_t(sectionRow)].rows;
    auto inNext = [&next](const QUuid& key) {
        return std::any_of(next.begin(), next.end(), [&key](const Row& r) { return r.key() == key; });
    };
    for (int r = int(rows.size()) - 1; r >= 0; --r)
        if (!inNext(rows[size_t(r)].key())) {
            beginRemoveRows(parent, r, r);
            rows.erase(rows.begin() + r);
            endRemoveRows();
        }
    for (size_t i = 0; i < next.size(); ++i) {
        const QUuid key = next[i].key();
        if (i >= rows.size() || rows[i].key() != key) {
            // Rows before `i` already match `next` and row `i` was just compared, so the search
            // starts after it. The min() keeps the start from passing end() when `i` equals the
            // row count.
            auto found = std::find_if(rows.begin() + qsizetype(std::min(i + 1, rows.size())), rows.end(),
                                      [&key](const Row& r) { return r.key() == key; });
            if (found == rows.end()) {
                beginInsertRows(parent, int(i), int(i));
                rows.insert(rows.begin() + qsizetype(i), std::move(next[i]));
                endInsertRows();
                // next[i] has been moved from, so the comparison below must not see it.
                continue;
            }
            const int from = int(found - rows.begin());
            // `from` is greater than `i`, so the row moves up and Qt's destination number is also
            // its final position.
            beginMoveRows(parent, from, from, parent, int(i));
            Row moved = std::move(rows[size_t(from)]);
            rows.erase(rows.begin() + from);
            rows.insert(rows.begin() + qsizetype(i), std::move(moved));
            endMoveRows();
        }
        // A kept row gets a new status and icon only along with a changed source; an equal source
        // leaves it untouched and sends no signal.
        if (rows[i].source != next[i].source) {
            rows[i] = std::move(next[i]);
            const QModelIndex changed = index(int(i), 0, parent);
            Q_EMIT dataChanged(changed, changed);
        }
    }
    // Only a list that named one id twice leaves rows over.
    if (rows.size() > next.size()) {
        // With A stored twice and wanted once, both copies pass the key test above and row 1 is
        // dropped here.
        beginRemoveRows(parent, int(next.size()), int(rows.size()) - 1);
        rows.resize(next.size());
        endRemoveRows();
    }
}

QModelIndex SidebarItemModel::indexOf(const QUuid& id) const {
    // The favourites note has the null id as its key and would otherwise be found as if it were a
    // source.
    if (id.isNull())
        return {};
    for (size_t s = 0; s < sections_.size(); ++s)
        for (size_t r = 0; r < sections_[s].rows.size(); ++r)
            if (sections_[s].rows[r].key() == id)
                return createIndex(int(r), 0, internalIdOf(sections_[s].id));
    return {};
}

std::optional<ScanSource> SidebarItemModel::sourceAt(const QModelIndex& index) const {
    const Row* row = rowAt(index);
    return row ? row->source : std::nullopt;
}

int SidebarItemModel::sectionRowOf(quintptr internalId) const {
    for (size_t s = 0; s < sections_.size(); ++s)
        if (internalIdOf(sections_[s].id) == internalId)
            return int(s);
    return -1;
}

// The pointer leads into sections_ and holds only until the next update(). Headers, indexes of
// another model and rows out of range give null, so callers need just one test.
const SidebarItemModel::Row* SidebarItemModel::rowAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.internalId() == 0)
        return nullptr;
    const int s = sectionRowOf(index.internalId());
    if (s < 0 || index.row() < 0 || size_t(index.row()) >= sections_[size_t(s)].rows.size())
        return nullptr;
    return &sections_[size_t(s)].rows[size_t(index.row())];
}

QModelIndex SidebarItemModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return size_t(row) < sections_.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || size_t(parent.row()) >= sections_.size())
        return {};
    const SectionRows& section = sections_[size_t(parent.row())];
    return size_t(row) < section.rows.size() ? createIndex(row, 0, internalIdOf(section.id)) : QModelIndex();
}

QModelIndex SidebarItemModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The header's position is looked up anew by section id. When external appears between the
    // other two, a favourite's index keeps id 3 while its parent goes from row 1 to row 2.
    const int s = sectionRowOf(child.internalId());
    return s < 0 ? QModelIndex() : createIndex(s, 0, quintptr(0));
}

int SidebarItemModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(sections_.size());
    if (parent.internalId() != 0 || size_t(parent.row()) >= sections_.size())
        return 0;
    return int(sections_[size_t(parent.row())].rows.size());
}

int SidebarItemModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant SidebarItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (index.internalId() == 0) {
        if (size_t(index.row()) >= sections_.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return sectionTitle(sections_[size_t(index.row())].id);
        if (role == rowKindRole)
            return int(RowKind::header);
        return {};
    }
    const Row* row = rowAt(index);
    if (!row)
        return {};
    if (!row->source) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return emptyFavoritesText();
        if (role == rowKindRole)
            return int(RowKind::placeholder);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row->source->displayName;
    case Qt::AccessibleDescriptionRole:
        return row->status.text;
    case Qt::ToolTipRole:
        return row->status.toolTip.isEmpty() ? QVariant() : QVariant(row->status.toolTip);
    case Qt::DecorationRole:
        return row->icon;
    case sourceIdRole:
        return row->source->id;
    case rowKindRole:
        return int(RowKind::source);
    case statusKindRole:
        return int(row->status.kind);
    case statusTextRole:
        return row->status.text;
    default:
        return {};
    }
}

Qt::ItemFlags SidebarItemModel::flags(const QModelIndex& index) const {
    const Row* row = rowAt(index);
    // Headers and the note are neither selectable nor enabled, so the keyboard passes over them.
    return row && row->source ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace qv
