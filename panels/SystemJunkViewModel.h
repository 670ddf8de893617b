#pragma once

#include "model/FileNode.h"

#include <QObject>

#include <cstdint>

namespace qv {

class CleanupListStore;

// The system junk found under the scanned tree. Stand-in until the panel is built: it
// finds nothing.
class SystemJunkViewModel : public QObject {
    Q_OBJECT

public:
    explicit SystemJunkViewModel(QObject* parent = nullptr);
    ~SystemJunkViewModel() override;

    // Classifies the tree under `root` unless it is the root and ages of the last call;
    // none clears everything. High-confidence items that are not hidden are then added to
    // `cleanupListStore`.
    void update(const FileNodePtr& root, CleanupListStore* cleanupListStore, int64_t diagnosticAgeDays,
                int64_t cacheStalenessAgeDays);
    int64_t highConfidenceTotal() const { return 0; }

Q_SIGNALS:
    void groupsChanged();
};

} // namespace qv
