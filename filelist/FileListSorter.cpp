/*
 * Sorts a folder's rows by turning each sort key into a plain number first and comparing only
 * numbers afterwards. sorted() makes one light record per row, fillKeys() puts the ranks, date and
 * size into it, sortRange() orders the records, and the node references are then moved into that
 * order. Name ranks are the costly part and stay in nameRanks_ between calls, until setFolder()
 * names another folder or a row without a rank turns up. A call may rewrite that table, so one
 * sorter serves one thread at a time, though it starts helper threads itself.
 */
#include "filelist/FileListSorter.h"

#include "filelist/RowPresentation.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace qv {

// The node is borrowed: the input vector keeps it alive while the records are sorted, and `index`
// finds its owning reference again at the end.
struct FileListSorter::Row {
    FileNode* node;
    uint32_t index; // in the input
    uint32_t nameRank = 0;
    int kindRank = 0;
    double date = 0;
    int64_t size = 0;
};

FileListSorter::FileListSorter() = default;

// Both stores are emptied because find() takes a non-empty flat_ as the sign that the table form
// is in use; a stale one would hide the map.
void FileListSorter::RankTable::clear() {
    flat_.clear();
    sparse_.clear();
}

// The empty case must leave before the minimum and maximum are dereferenced. Pairs compare by id
// first, so these two hold the lowest and highest id.
void FileListSorter::RankTable::assign(const std::vector<std::pair<int64_t, uint32_t>>& ranks) {
    clear();
    if (ranks.empty())
        return;
    const auto [low, high] = std::minmax_element(ranks.begin(), ranks.end());
    const uint64_t span = uint64_t(high->first - low->first) + 1;
    // The table is used while it has at most four slots per id plus 1024. For example, 100 ids
    // from 5000 to 5999 span 1000 slots, under the limit of 1424, and use it; two ids a million
    // apart go to the map.
    if (span <= 4 * ranks.size() + 1024) {
        base_ = low->first;
        flat_.assign(span, kMissing);
        for (const auto& [id, rank] : ranks)
            flat_[size_t(id - base_)] = rank;
        return;
    }
    sparse_.reserve(ranks.size());
    for (const auto& [id, rank] : ranks)
        sparse_.emplace(id, rank);
}

std::optional<uint32_t> FileListSorter::RankTable::find(int64_t id) const {
    if (!flat_.empty()) {
        // Ids outside the range and unused slots inside it both count as not ranked.
        if (id < base_ || uint64_t(id - base_) >= flat_.size() || flat_[size_t(id - base_)] == kMissing)
            return std::nullopt;
        return flat_[size_t(id - base_)];
    }
    const auto it = sparse_.find(id);
    if (it == sparse_.end())
        return std::nullopt;
    return it->second;
}

// Setting the same folder again keeps the ranks, which is what makes a repeated sort of it cheap.
void FileListSorter::setFolder(int64_t folderID) {
    if (folderID == folderID_)
        return;
    folderID_ = folderID;
    nameRanks_.clear();
}

namespace {

// The number of threads for work over `count` items of about a microsecond each: one for a
// small folder, up to eight for a folder of hundreds of thousands.
size_t threadsFor(size_t count) {
    // With enough cores, 5000 items give 0, raised to 1 thread; 20000 give 2; 100000 give 12, cut
    // to 8.
    constexpr size_t kPerThread = 8192;
    // hardware_concurrency() may return 0 when the count is unknown; without the floor of 1 the
    // clamp's upper bound would fall below its lower one.
    const size_t available = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<size_t>(count / kPerThread, 1, std::min<size_t>(8, available));
}

// Runs part(i) for i in [0, parts) on that many threads, the caller's included; a part whose
// thread cannot be started runs on the caller's.
void runParts(size_t parts, const std::function<void(size_t)>& part) {
    // Work handed in may refer to the caller's locals, as the helpers are joined before the
    // return. Part 0 runs without a check, so `parts` must be at least 1.
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < parts; ++i) {
        try {
            helpers.emplace_back(part, i);
        } catch (const std::system_error&) {
            part(i);
        }
    }
    part(0);
    for (std::thread& helper : helpers)
        helper.join();
}

// One name's collation key: its first eight bytes as a number, which decide most
// comparisons without touching the key, then the key itself.
struct NameKey {
    uint64_t prefix;
    const uint8_t* bytes;
    uint32_t length;
    uint32_t index; // the row's

    // The first byte lands in the highest place, so comparing the numbers compares the bytes in
    // order; a short key is filled with zeros, so bytes 41 42 (hex) become 0x4142000000000000. The
    // key only points at its bytes, which must stay in place while it is used.
    static NameKey make(const uint8_t* bytes, size_t length, uint32_t index) {
        uint64_t prefix = 0;
        for (size_t i = 0; i < 8; ++i)
            prefix = (prefix << 8) | (i < length ? bytes[i] : 0);
        return {prefix, bytes, uint32_t(length), index};
    }
    // Equal prefixes prove nothing about later bytes or about length, so the whole keys decide
    // then. The shortcut holds only as long as compareKeys orders keys byte by byte, as unsigned
    // values.
    static int compare(const NameKey& a, const NameKey& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix ? -1 : 1;
        return NameCollator::compareKeys(a.bytes, a.length, b.bytes, b.length);
    }
};

// Sorts the keys, equal keys in row order: stretches sorted on their own threads, then
// merged pairwise.
void sortKeys(std::vector<NameKey>& keys, size_t parts) {
    // The row index as a last resort makes the order total, so std::sort, which is not stable,
    // gives the same result for any number of threads.
    const auto less = [](const NameKey& a, const NameKey& b) {
        const int result = NameKey::compare(a, b);
        return result != 0 ? result < 0 : a.index < b.index;
    };
    // Neighbouring stretches share a bound, so they cover every key without overlapping: 10 keys
    // in 4 parts give 0, 2, 5, 7, 10.
    std::vector<size_t> bounds;
    for (size_t i = 0; i <= parts; ++i)
        bounds.push_back(keys.size() * i / parts);
    runParts(parts,
             [&](size_t i) { std::sort(keys.begin() + bounds[i], keys.begin() + bounds[i + 1], less); });
    // Each round merges neighbours of `width` stretches and must finish before the next begins.
    // With 5 parts, the first round joins 0 with 1 and 2 with 3, the second joins those two pairs,
    // and the third adds stretch 4, which had no partner until then.
    for (size_t width = 1; width < parts; width *= 2) {
        std::vector<size_t> starts;
        for (size_t i = 0; i + width < parts; i += 2 * width)
            starts.push_back(i);
        runParts(starts.size(), [&](size_t k) {
            const size_t i = starts[k];
            std::inplace_merge(keys.begin() + bounds[i], keys.begin() + bounds[i + width],
                               keys.begin() + bounds[std::min(i + 2 * width, parts)], less);
        });
    }
}

} // namespace

// Builds every row's collation key, on several threads for a large folder (each with a
// collator of its own, as one may not be used by two threads at once, and a buffer of its
// own for the keys), sorts by them once and keeps each node's rank.
void FileListSorter::rankNames(const std::vector<Row>& rows) {
    const size_t parts = threadsFor(rows.size());
    // Declared out here because the keys point into these buffers until the ranks are taken.
    std::vector<std::vector<uint8_t>> buffers(parts);
    std::vector<NameKey> keys(rows.size());
    runParts(parts, [&](size_t part) {
        std::optional<NameCollator> own;
        if (part > 0)
            own.emplace(collator_);
        const NameCollator& collator = part > 0 ? *own : collator_;
        const size_t from = rows.size() * part / parts;
        const size_t to = rows.size() * (part + 1) / parts;
        std::vector<uint8_t>& buffer = buffers[part];
        // 40 bytes a name is only an estimate to save regrowth; longer keys still fit, as the
        // buffer can grow.
        buffer.reserve((to - from) * 40);
        // Offsets, not pointers, are noted while keys are appended, since a growing buffer moves
        // its bytes.
        std::vector<std::pair<size_t, size_t>> spans;
        spans.reserve(to - from);
        for (size_t i = from; i < to; ++i) {
            const size_t start = buffer.size();
            spans.emplace_back(start, collator.appendKey(displayName(*rows[i].node), buffer));
        }
        // The buffer no longer grows: its bytes stay where they are.
        for (size_t i = from; i < to; ++i) {
            const auto [start, length] = spans[i - from];
            // Each part writes only its own stretch of `keys`, so no lock is needed.
            keys[i] = NameKey::make(buffer.data() + start, length, uint32_t(i));
        }
    });
    sortKeys(keys, parts);
    std::vector<std::pair<int64_t, uint32_t>> ranks;
    ranks.reserve(rows.size());
    // The rank rises only where the key changes: sorted keys A, A, B get 0, 0, 1. Equal names thus
    // tie, and the next comparator can decide between them.
    uint32_t rank = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && NameKey::compare(keys[i - 1], keys[i]) != 0)
            ++rank;
        ranks.emplace_back(rows[keys[i].index].node->id(), rank);
    }
    nameRanks_.assign(ranks);
}

// Collation is done only for keys the order names; date and size are cheap to read and are filled
// in regardless.
void FileListSorter::fillKeys(std::vector<Row>& rows, std::span<const FileListSortComparator> order) {
    auto uses = [&](FileListSortKey key) {
        return std::any_of(order.begin(), order.end(), [key](const auto& c) { return c.key == key; });
    };
    if (uses(FileListSortKey::name)) {
        bool isRanked = true;
        // A single row without a rank means ranking all of them again, as a rank has meaning only
        // relative to the others. Removed rows do no harm: ranks 0 and 2 still compare rightly
        // once 1 is gone.
        for (Row& row : rows) {
            const auto found = nameRanks_.find(row.node->id());
            if (!found) {
                isRanked = false;
                break;
            }
            row.nameRank = *found;
        }
        if (!isRanked) {
            rankNames(rows);
            // Safe to dereference, since rankNames() has just given a rank to every one of these
            // rows.
            for (Row& row : rows)
                row.nameRank = *nameRanks_.find(row.node->id());
        }
    }
    if (uses(FileListSortKey::kindLabel)) {
        // Few distinct kinds among many rows: collate each kind once and compare ranks.
        std::unordered_map<std::string, int> labelIndex;
        // Pointers to the map's keys stay valid when it rehashes, so each label is stored once.
        std::vector<const std::string*> labels;
        std::vector<int> rowLabel(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            auto [it, isNew] = labelIndex.try_emplace(rows[i].node->kindLabel(), int(labels.size()));
            if (isNew)
                labels.push_back(&it->first);
            rowLabel[i] = it->second;
        }
        std::vector<std::vector<uint8_t>> keys;
        keys.reserve(labels.size());
        for (const std::string* label : labels)
            keys.push_back(collator_.key(QString::fromStdString(*label)));
        const auto compare = [&](int a, int b) {
            return NameCollator::compareKeys(keys[a].data(), keys[a].size(), keys[b].data(), keys[b].size());
        };
        // Hides the parameter `order` within this block; here it lists label numbers, to be put in
        // collation order.
        std::vector<int> order(labels.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
        std::vector<int> rank(labels.size());
        int current = 0;
        // Labels that collate equal share a rank even if their text differs. If the sorted order
        // is 2, 0, 1 and the last two are equal, label 2 gets rank 0 and labels 0 and 1 get rank
        // 1.
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && compare(order[i - 1], order[i]) != 0)
                ++current;
            rank[order[i]] = current;
        }
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].kindRank = rank[rowLabel[i]];
    }
    for (Row& row : rows) {
        row.date = modificationSortKey(*row.node);
        row.size = row.node->allocatedSize();
    }
}

namespace {

template <class T> int compareValues(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

namespace {

using RowIterator = std::vector<FileListSorter::Row>::iterator;

// One key read from a row, for the sort with a single comparator (the table's own case),
// which then compares plain numbers without walking the comparator list.
template <class Key> void sortByOne(RowIterator begin, RowIterator end, bool isReverse, Key key) {
    // Reverse swaps the operands rather than turning the result around, so ties keep their input
    // order: A 5, B 5, C 9 become C, A, B and not C, B, A.
    if (isReverse)
        std::stable_sort(begin, end, [key](const auto& a, const auto& b) { return key(b) < key(a); });
    else
        std::stable_sort(begin, end, [key](const auto& a, const auto& b) { return key(a) < key(b); });
}

} // namespace

void FileListSorter::sortRange(RowIterator begin, RowIterator end,
                               std::span<const FileListSortComparator> order) {
    if (order.empty() || end - begin < 2)
        return;
    // Each of the four keys returns from here; longer orders go on to the general sort below.
    if (order.size() == 1) {
        const bool isReverse = order.front().isReverse;
        switch (order.front().key) {
        case FileListSortKey::name:
            return sortByOne(begin, end, isReverse, [](const Row& r) { return r.nameRank; });
        case FileListSortKey::kindLabel:
            return sortByOne(begin, end, isReverse, [](const Row& r) { return r.kindRank; });
        case FileListSortKey::modificationSortKey:
            return sortByOne(begin, end, isReverse, [](const Row& r) { return r.date; });
        case FileListSortKey::allocatedSize:
            return sortByOne(begin, end, isReverse, [](const Row& r) { return r.size; });
        }
    }
    std::stable_sort(begin, end, [order](const Row& a, const Row& b) {
        for (const FileListSortComparator& c : order) {
            int result = 0;
            switch (c.key) {
            case FileListSortKey::name:
                result = compareValues(a.nameRank, b.nameRank);
                break;
            case FileListSortKey::kindLabel:
                result = compareValues(a.kindRank, b.kindRank);
                break;
            case FileListSortKey::modificationSortKey:
                result = compareValues(a.date, b.date);
                break;
            case FileListSortKey::allocatedSize:
                result = compareValues(a.size, b.size);
                break;
            }
            // The first comparator that tells the rows apart decides, in its own direction.
            if (result != 0)
                return c.isReverse ? result > 0 : result < 0;
        }
        // Rows equal under all comparators must give false both ways, as the sort requires; its
        // stability then keeps their order.
        return false;
    });
}

std::vector<FileNodePtr> FileListSorter::sorted(std::vector<FileNodePtr> rows,
                                                std::span<const FileListSortComparator> order,
                                                bool foldersFirst) {
    if (order.empty() && !foldersFirst)
        return rows;
    std::vector<Row> records;
    records.reserve(rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i)
        records.push_back({rows[i].get(), i});
    fillKeys(records, order);
    // Without folders first the leading range stays empty and the second sort covers all rows.
    RowIterator firstFile = records.begin();
    // The partition is stable so that folders and files each keep their input order when no
    // comparator is given.
    if (foldersFirst)
        firstFile = std::stable_partition(records.begin(), records.end(),
                                          [](const Row& r) { return r.node->isDirectory(); });
    sortRange(records.begin(), firstFile, order);
    sortRange(firstFile, records.end(), order);
    // The references move to their new places; no count changes.
    std::vector<FileNodePtr> result;
    result.reserve(records.size());
    // Each index occurs once, so no reference is moved from twice.
    for (const Row& row : records)
        result.push_back(std::move(rows[row.index]));
    return result;
}

} // namespace qv
