#include "filelist/FileListSorter.h"

#include "items/RowPresentation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

namespace qv {

FileListSorter::FileListSorter() = default;

FileListSorter::~FileListSorter() = default;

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

void FileListSorter::setFolder(int64_t folderID) {
    if (folderID == folderID_)
        return;
    folderID_ = folderID;
    nameRanks_.clear();
    // A million rows' working arrays are worth keeping for the next sort of the same folder
    // only.
    items_ = {};
    spare_ = {};
    keys_ = {};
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

// One name's collation key: its first sixteen bytes as two numbers, which decide most
// comparisons without touching the key (names of a folder often share their first letters,
// "IMG_", "Screenshot 2024-"), then the key itself.
struct NameKey {
    uint64_t prefix[2];
    const uint8_t* bytes;
    uint32_t length;
    uint32_t index; // the row's

    static NameKey make(const uint8_t* bytes, size_t length, uint32_t index) {
        NameKey key{{0, 0}, bytes, uint32_t(length), index};
        for (size_t i = 0; i < 16; ++i)
            key.prefix[i / 8] = (key.prefix[i / 8] << 8) | (i < length ? bytes[i] : 0);
        return key;
    }
    static int compare(const NameKey& a, const NameKey& b) {
        for (size_t i = 0; i < 2; ++i)
            if (a.prefix[i] != b.prefix[i])
                return a.prefix[i] < b.prefix[i] ? -1 : 1;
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
void FileListSorter::rankNames(std::span<const FileNodePtr> rows, std::vector<uint64_t>& keysOut) {
    const size_t parts = threadsFor(rows.size());
    std::vector<std::vector<uint8_t>> buffers(parts);
    std::vector<NameKey> keys(rows.size());
    std::vector<int64_t> ids(rows.size());
    runParts(parts, [&](size_t part) {
        std::optional<NameCollator> own;
        if (part > 0)
            own.emplace(collator_);
        const NameCollator& collator = part > 0 ? *own : collator_;
        const size_t from = rows.size() * part / parts;
        const size_t to = rows.size() * (part + 1) / parts;
        std::vector<uint8_t>& buffer = buffers[part];
        buffer.reserve((to - from) * 40);
        std::vector<std::pair<size_t, size_t>> spans;
        spans.reserve(to - from);
        for (size_t i = from; i < to; ++i) {
            const size_t start = buffer.size();
            spans.emplace_back(start, collator.appendKey(displayName(*rows[i]), buffer));
            ids[i] = rows[i]->id();
        }
        // The buffer no longer grows: its bytes stay where they are.
        for (size_t i = from; i < to; ++i) {
            const auto [start, length] = spans[i - from];
            keys[i] = NameKey::make(buffer.data() + start, length, uint32_t(i));
        }
    });
    sortKeys(keys, parts);
    // Ranks in row order, so the table is filled without going back to the nodes.
    keysOut.resize(rows.size());
    uint32_t rank = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && NameKey::compare(keys[i - 1], keys[i]) != 0)
            ++rank;
        keysOut[keys[i].index] = rank;
    }
    std::vector<std::pair<int64_t, uint32_t>> ranks(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        ranks[i] = {ids[i], uint32_t(keysOut[i])};
    nameRanks_.assign(ranks);
}

namespace {

// Unsigned numbers that order as the values do.
uint64_t orderedKey(int64_t value) {
    return uint64_t(value) ^ (uint64_t(1) << 63);
}

uint64_t orderedKey(double value) {
    // Both zeros compare equal, and so must their keys.
    const uint64_t bits = std::bit_cast<uint64_t>(value == 0 ? 0.0 : value);
    return bits >> 63 ? ~bits : bits | (uint64_t(1) << 63);
}

} // namespace

void FileListSorter::fillKeys(std::span<const FileNodePtr> rows, const FileListSortComparator& comparator,
                              std::vector<uint64_t>& keys, std::vector<uint8_t>* isFolder) {
    keys.resize(rows.size());
    if (isFolder)
        isFolder->resize(rows.size());
    const auto noteFolder = [isFolder](size_t i, const FileNode& node) {
        if (isFolder)
            (*isFolder)[i] = node.isDirectory();
    };
    switch (comparator.key) {
    case FileListSortKey::name: {
        bool isRanked = true;
        for (size_t i = 0; i < rows.size(); ++i) {
            noteFolder(i, *rows[i]);
            if (!isRanked)
                continue;
            const auto found = nameRanks_.find(rows[i]->id());
            isRanked = found.has_value();
            if (found)
                keys[i] = *found;
        }
        if (!isRanked)
            rankNames(rows, keys);
        break;
    }
    case FileListSortKey::kindLabel: {
        // Few distinct kinds among many rows: collate each kind once and compare ranks.
        std::unordered_map<std::string, int> labelIndex;
        std::vector<const std::string*> labels;
        std::vector<int> rowLabel(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            noteFolder(i, *rows[i]);
            auto [it, isNew] = labelIndex.try_emplace(rows[i]->kindLabel(), int(labels.size()));
            if (isNew)
                labels.push_back(&it->first);
            rowLabel[i] = it->second;
        }
        std::vector<std::vector<uint8_t>> labelKeys;
        labelKeys.reserve(labels.size());
        for (const std::string* label : labels)
            labelKeys.push_back(collator_.key(QString::fromStdString(*label)));
        const auto compare = [&](int a, int b) {
            return NameCollator::compareKeys(labelKeys[a].data(), labelKeys[a].size(), labelKeys[b].data(),
                                             labelKeys[b].size());
        };
        std::vector<int> byLabel(labels.size());
        for (size_t i = 0; i < byLabel.size(); ++i)
            byLabel[i] = int(i);
        std::sort(byLabel.begin(), byLabel.end(), [&](int a, int b) { return compare(a, b) < 0; });
        std::vector<uint64_t> rank(labels.size());
        uint64_t current = 0;
        for (size_t i = 0; i < byLabel.size(); ++i) {
            if (i > 0 && compare(byLabel[i - 1], byLabel[i]) != 0)
                ++current;
            rank[size_t(byLabel[i])] = current;
        }
        for (size_t i = 0; i < rows.size(); ++i)
            keys[i] = rank[size_t(rowLabel[i])];
        break;
    }
    case FileListSortKey::modificationSortKey:
        for (size_t i = 0; i < rows.size(); ++i) {
            noteFolder(i, *rows[i]);
            keys[i] = orderedKey(modificationSortKey(*rows[i]));
        }
        break;
    case FileListSortKey::allocatedSize:
        for (size_t i = 0; i < rows.size(); ++i) {
            noteFolder(i, *rows[i]);
            keys[i] = orderedKey(rows[i]->allocatedSize());
        }
        break;
    }
    // Reverse order: the keys run the other way, and ties still keep the input order.
    if (comparator.isReverse)
        for (uint64_t& key : keys)
            key = ~key;
}

namespace {

using ItemIterator = std::vector<FileListSorter::Item>::iterator;

bool itemLess(const FileListSorter::Item& a, const FileListSorter::Item& b) {
    return a.key != b.key ? a.key < b.key : a.index < b.index;
}

// Orders the items by key, equal keys in input order: a byte at a time from the lowest, each
// pass stable, passes over a byte that every key shares skipped. Small ranges are compared.
void radixSort(ItemIterator begin, ItemIterator end, std::vector<FileListSorter::Item>& spare) {
    const size_t n = size_t(end - begin);
    constexpr size_t kCompareBelow = 1024;
    if (n < kCompareBelow) {
        std::sort(begin, end, itemLess);
        return;
    }
    if (spare.size() < n)
        spare.resize(n);
    std::array<std::array<uint32_t, 256>, 8> counts{};
    for (auto it = begin; it != end; ++it)
        for (size_t byte = 0; byte < 8; ++byte)
            ++counts[byte][(it->key >> (8 * byte)) & 0xff];
    FileListSorter::Item* from = &*begin;
    FileListSorter::Item* to = spare.data();
    for (size_t byte = 0; byte < 8; ++byte) {
        const auto& count = counts[byte];
        const unsigned shift = unsigned(8 * byte);
        if (count[(from[0].key >> shift) & 0xff] == n)
            continue;
        std::array<uint32_t, 256> next;
        uint32_t sum = 0;
        for (size_t digit = 0; digit < 256; ++digit) {
            next[digit] = sum;
            sum += count[digit];
        }
        for (size_t i = 0; i < n; ++i)
            to[next[(from[i].key >> shift) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    if (from != &*begin)
        std::copy(from, from + n, begin);
}

} // namespace

void FileListSorter::sortRange(ItemIterator begin, ItemIterator end, size_t comparators) {
    radixSort(begin, end, spare_);
    if (comparators < 2)
        return;
    // Rows that tie on the first key are few and short runs, as a rule: the later keys
    // order them by comparison.
    const auto less = [&](const Item& a, const Item& b) {
        for (size_t c = 1; c < comparators; ++c) {
            const uint64_t x = keys_[c][a.index], y = keys_[c][b.index];
            if (x != y)
                return x < y;
        }
        return a.index < b.index;
    };
    for (ItemIterator run = begin; run != end;) {
        ItemIterator runEnd = run + 1;
        while (runEnd != end && runEnd->key == run->key)
            ++runEnd;
        if (runEnd - run > 1)
            std::sort(run, runEnd, less);
        run = runEnd;
    }
}

std::vector<FileNodePtr> FileListSorter::sorted(std::vector<FileNodePtr> rows,
                                                std::span<const FileListSortComparator> order,
                                                bool foldersFirst) {
    if (order.empty() && !foldersFirst)
        return rows;
    // A key that comes again can break no tie the first time it came left.
    std::vector<FileListSortComparator> comparators;
    for (const FileListSortComparator& c : order)
        if (std::none_of(comparators.begin(), comparators.end(),
                         [&](const auto& o) { return o.key == c.key; }))
            comparators.push_back(c);
    if (keys_.size() < comparators.size())
        keys_.resize(comparators.size());
    // The first pass over the nodes notes the folders too; every later step reads arrays only.
    for (size_t c = 0; c < comparators.size(); ++c)
        fillKeys(rows, comparators[c], keys_[c], c == 0 && foldersFirst ? &isFolder_ : nullptr);
    if (comparators.empty()) {
        isFolder_.resize(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            isFolder_[i] = rows[i]->isDirectory();
    }

    items_.resize(rows.size());
    size_t filled = 0;
    const auto take = [&](bool folders) {
        for (uint32_t i = 0; i < rows.size(); ++i)
            if (!foldersFirst || bool(isFolder_[i]) == folders)
                items_[filled++] = {comparators.empty() ? 0 : keys_[0][i], i};
    };
    take(true);
    const size_t folders = foldersFirst ? filled : 0;
    if (foldersFirst)
        take(false);
    if (!comparators.empty()) {
        sortRange(items_.begin(), items_.begin() + std::ptrdiff_t(folders), comparators.size());
        sortRange(items_.begin() + std::ptrdiff_t(folders), items_.end(), comparators.size());
    }
    // The references move to their new places; no count changes.
    std::vector<FileNodePtr> result;
    result.reserve(rows.size());
    for (const Item& item : items_)
        result.push_back(std::move(rows[item.index]));
    return result;
}

} // namespace qv
