#pragma once

#include "model/FileNode.h"

#include "filelist/NameCollator.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace qv {

// The sortable keys of the folder list.
enum class FileListSortKey { name, kindLabel, modificationSortKey, allocatedSize };

// One comparator of a sort order: a key, forward (ascending) or reverse.
struct FileListSortComparator {
    FileListSortKey key = FileListSortKey::allocatedSize;
    bool isReverse = false;

    friend bool operator==(const FileListSortComparator&, const FileListSortComparator&) = default;
};

// Orders rows by a list of comparators, the first deciding and each further one breaking its
// ties; rows equal under all of them keep their input order. Names and kinds compare like a
// file manager does (NameCollator): case-insensitively, runs of digits by their value
// ("file2" before "file10"), in the user's locale.
//
// Names are ranked once per folder: every row's collation key is built (on several threads
// for a large folder), the rows are sorted by them once, and each node keeps its rank in
// that order. Sorting the same folder again (another direction, a rebuild after a removal,
// a change of the summary settings) compares ranks only.
class FileListSorter {
public:
    FileListSorter();

    std::vector<FileNodePtr> sorted(std::vector<FileNodePtr> rows,
                                    std::span<const FileListSortComparator> order, bool foldersFirst);

    // Tells the sorter which folder's children it sorts from now on; keys of another folder's
    // children are let go.
    void setFolder(int64_t folderID);

    struct Row;

private:
    void fillKeys(std::vector<Row>& rows, std::span<const FileListSortComparator> order);
    void rankNames(const std::vector<Row>& rows);
    void sortRange(std::vector<Row>::iterator begin, std::vector<Row>::iterator end,
                   std::span<const FileListSortComparator> order);

    NameCollator collator_;
    int64_t folderID_ = -1;
    // Each child's place in name order among the children ranked last; equal names share one.
    // Node ids come from one counter and a folder's children are made together, so their ids
    // mostly fill a narrow range: the ranks then sit in a table indexed by id, else in a map.
    class RankTable {
    public:
        void clear();
        void assign(const std::vector<std::pair<int64_t, uint32_t>>& ranks);
        std::optional<uint32_t> find(int64_t id) const;

    private:
        static constexpr uint32_t kMissing = UINT32_MAX;
        int64_t base_ = 0;
        std::vector<uint32_t> flat_;
        std::unordered_map<int64_t, uint32_t> sparse_;
    };
    RankTable nameRanks_;
};

} // namespace qv
