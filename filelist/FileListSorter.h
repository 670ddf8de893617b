#pragma once

#include "model/FileNode.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <cstdint>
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
// file manager does: case-insensitively, runs of digits by their value ("file2" before
// "file10"), in the user's locale.
//
// Collation keys of names are kept per node for the folder last sorted, so sorting the same
// folder again (another column, the other direction, a rebuild after a removal) builds none.
class FileListSorter {
public:
    FileListSorter();

    std::vector<FileNodePtr> sorted(std::vector<FileNodePtr> rows,
                                    std::span<const FileListSortComparator> order, bool foldersFirst);

    // Tells the sorter which folder's children it sorts from now on; keys of another folder's
    // children are let go.
    void setFolder(int64_t folderID);
    // The collator used for names and kinds: numeric, case-insensitive, in the default
    // locale, or in English under the C locale, whose collation knows no numbers.
    static QCollator makeCollator();

private:
    struct Row;
    void fillKeys(std::vector<Row>& rows, std::span<const FileListSortComparator> order);
    void sortRange(std::vector<Row>& rows, std::span<const FileListSortComparator> order);

    QCollator collator_;
    int64_t folderID_ = -1;
    std::unordered_map<int64_t, QCollatorSortKey> nameKeys_;
};

} // namespace qv
