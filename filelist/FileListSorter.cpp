#include "filelist/FileListSorter.h"

#include "filelist/RowPresentation.h"

#include <QLocale>

#include <algorithm>
#include <map>
#include <string>

namespace qv {

struct FileListSorter::Row {
    FileNode* node;
    const QCollatorSortKey* nameKey = nullptr;
    int kindRank = 0;
    double date = 0;
    int64_t size = 0;
};

QCollator FileListSorter::makeCollator() {
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

FileListSorter::FileListSorter() : collator_(makeCollator()) {}

void FileListSorter::setFolder(int64_t folderID) {
    if (folderID == folderID_)
        return;
    folderID_ = folderID;
    nameKeys_.clear();
}

void FileListSorter::fillKeys(std::vector<Row>& rows, std::span<const FileListSortComparator> order) {
    auto uses = [&](FileListSortKey key) {
        return std::any_of(order.begin(), order.end(), [key](const auto& c) { return c.key == key; });
    };
    if (uses(FileListSortKey::name)) {
        nameKeys_.reserve(rows.size());
        for (Row& row : rows) {
            auto it = nameKeys_.find(row.node->id());
            if (it == nameKeys_.end())
                it = nameKeys_.emplace(row.node->id(), collator_.sortKey(displayName(*row.node))).first;
            row.nameKey = &it->second;
        }
    }
    if (uses(FileListSortKey::kindLabel)) {
        // Few distinct kinds among many rows: collate each kind once and compare ranks.
        std::map<std::string, int> ranks;
        std::vector<std::string> labels;
        labels.reserve(rows.size());
        for (Row& row : rows) {
            labels.push_back(row.node->kindLabel());
            ranks.emplace(labels.back(), 0);
        }
        std::vector<std::pair<QCollatorSortKey, const std::string*>> distinct;
        distinct.reserve(ranks.size());
        for (const auto& [label, rank] : ranks)
            distinct.emplace_back(collator_.sortKey(QString::fromStdString(label)), &label);
        std::stable_sort(distinct.begin(), distinct.end(),
                         [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });
        int rank = 0;
        for (size_t i = 0; i < distinct.size(); ++i) {
            if (i > 0 && distinct[i - 1].first.compare(distinct[i].first) != 0)
                ++rank;
            ranks[*distinct[i].second] = rank;
        }
        for (size_t i = 0; i < rows.size(); ++i)
            rows[i].kindRank = ranks[labels[i]];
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

void FileListSorter::sortRange(std::vector<Row>& rows, std::span<const FileListSortComparator> order) {
    if (order.empty())
        return;
    std::stable_sort(rows.begin(), rows.end(), [order](const Row& a, const Row& b) {
        for (const FileListSortComparator& c : order) {
            int result = 0;
            switch (c.key) {
            case FileListSortKey::name:
                result = a.nameKey->compare(*b.nameKey);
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
            if (result != 0)
                return c.isReverse ? result > 0 : result < 0;
        }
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
    for (const FileNodePtr& node : rows)
        records.push_back({node.get()});
    fillKeys(records, order);
    if (foldersFirst) {
        auto firstFile = std::stable_partition(records.begin(), records.end(),
                                               [](const Row& r) { return r.node->isDirectory(); });
        std::vector<Row> files(firstFile, records.end());
        records.erase(firstFile, records.end());
        sortRange(records, order);
        sortRange(files, order);
        records.insert(records.end(), files.begin(), files.end());
    } else {
        sortRange(records, order);
    }
    // The input holds every node strongly until the result is built from it.
    std::vector<FileNodePtr> result;
    result.reserve(records.size());
    for (const Row& row : records)
        result.emplace_back(row.node);
    return result;
}

} // namespace qv
