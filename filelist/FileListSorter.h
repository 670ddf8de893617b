#pragma once

#include "model/core/FileNode.h"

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
//
// Every key becomes one unsigned number that orders as the key does, so the rows are put in
// order by a radix sort on the first key, linear in the rows however many there are (a
// folder may hold a million); only rows that tie on it are compared on the keys after it.
// The working arrays stay from one sort to the next of the same folder.
class FileListSorter {
public:
    FileListSorter();
    ~FileListSorter();

    std::vector<FileNodePtr> sorted(std::vector<FileNodePtr> rows,
                                    std::span<const FileListSortComparator> order, bool foldersFirst);

    // Tells the sorter which folder's children it sorts from now on; keys of another folder's
    // children are let go.
    void setFolder(int64_t folderID);

    // One row as the sort moves it: its key under the deciding comparator and its place in
    // the input. Twelve bytes, not sixteen: the radix sort moves every row once a pass.
#pragma pack(push, 4)
    struct Item {
        uint64_t key;
        uint32_t index;
    };
#pragma pack(pop)

private:
    // Ranks every row's name and keeps the ranks; `keys` gets them in row order.
    void rankNames(std::span<const FileNodePtr> rows, std::vector<uint64_t>& keys);
    // The key of every row under `comparator`, in input order; with `isFolder`, whether each
    // row is a folder too, read while its node is at hand.
    void fillKeys(std::span<const FileNodePtr> rows, const FileListSortComparator& comparator,
                  std::vector<uint64_t>& keys, std::vector<uint8_t>* isFolder);
    void sortRange(std::vector<Item>::iterator begin, std::vector<Item>::iterator end, size_t comparators);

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
    // Working arrays: the rows being sorted, the radix sort's second buffer, and every row's
    // key under each comparator, in input order.
    std::vector<Item> items_;
    std::vector<Item> spare_;
    std::vector<std::vector<uint64_t>> keys_;
    std::vector<uint8_t> isFolder_;
};

} // namespace qv
