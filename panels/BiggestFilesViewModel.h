#pragma once

#include "model/FileNode.h"

#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// The largest files of the scanned tree. Stand-in until the panel is built: no entries.
class BiggestFilesViewModel : public QObject {
    Q_OBJECT

public:
    struct Entry {
        int64_t id = 0; // the node's id
        FileNodePtr node;
        std::string relativePath; // raw bytes, from the scan root
        int64_t allocatedSize = 0;
        int64_t logicalSize = 0;
    };

    explicit BiggestFilesViewModel(QObject* parent = nullptr);
    ~BiggestFilesViewModel() override;

    // Largest first.
    const std::vector<Entry>& entries() const { return entries_; }
    // The `limit` largest files under `root`; none gives no entries.
    void refresh(const FileNodePtr& root, int64_t limit);

Q_SIGNALS:
    void entriesChanged();

private:
    std::vector<Entry> entries_;
};

} // namespace qv
