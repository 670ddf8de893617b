#pragma once

#include "model/core/FileNode.h"
#include "panels/JunkClassifier.h"
#include "platform/InstalledApplications.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class CleanupListStore;

// The system junk found in the scanned tree, grouped by category, and the size of its
// high-confidence part. Each new root or age setting starts a classification: the look-up of
// which application ids no installed application claims runs off the GUI thread on copied
// names, the rest on the GUI thread when the answer is back. Its high-confidence findings
// that are not hidden are then put on the cleanup list.
//
// The groups are not refreshed after cleanup operations, so they may hold nodes that have
// left the tree since; isLive() tells the rows that still stand in it, and the totals count
// only those.
class SystemJunkViewModel : public QObject {
    Q_OBJECT

public:
    struct CategoryGroup {
        JunkCategory category = JunkCategory::appLogs; // also the group's id
        std::vector<JunkItem> items;                   // in classification order, never empty
    };

    // Answers which of the candidate ids no installed application claims, by calling `done`
    // exactly once, later, on the GUI thread. It must not touch the tree.
    using OrphanLookup =
        std::function<void(std::vector<std::string> candidates, std::function<void(NameSet orphaned)> done)>;

    // What the model needs of the system; every empty member takes the system's own.
    struct Environment {
        // The user's library folders.
        std::function<JunkLibrary()> library;
        OrphanLookup orphanLookup;
        // The current time in seconds since 1970.
        std::function<Timestamp()> now;
    };

    explicit SystemJunkViewModel(QObject* parent = nullptr);
    explicit SystemJunkViewModel(Environment environment, QObject* parent = nullptr);
    ~SystemJunkViewModel() override;

    // None cancels a running classification and clears everything at once. Otherwise, unless
    // the root and both ages are those of the last call that started one (also while that one
    // still runs), starts a classification of `root`; a root other than the last one's clears
    // the groups and the total at once, so no row of a replaced tree stays on screen.
    void update(const FileNodePtr& root, CleanupListStore* cleanupListStore, int64_t diagnosticAgeDays,
                int64_t cacheStalenessAgeDays);

    // The non-empty categories of the last finished classification, in category order.
    const std::vector<CategoryGroup>& groups() const { return groups_; }
    // The sum of the allocated sizes of the last classification's high items that are still
    // in the tree (saturating).
    int64_t highConfidenceTotal() const { return highConfidenceTotal_; }
    // The root the groups were found in (none while there are no groups of any root).
    const FileNodePtr& classifiedRoot() const { return classifiedRoot_; }
    // Whether `node` still stands in the tree the groups were found in: only such rows may
    // go on the cleanup list or offer file operations and a preview. A node that was moved to
    // the Trash, or belongs to a tree that was replaced, is not.
    bool isLive(const FileNode& node) const;
    // Whether a classification has been started and has not finished: until then the groups
    // say nothing about the current tree. Announced by isClassifyingChanged().
    bool isClassifying() const { return isClassifying_; }
    // The sum of the allocated sizes of the group's items that are still in the tree
    // (saturating): what removing the section would free now.
    int64_t liveTotal(const CategoryGroup& group) const;
    // The tree the groups were found in has changed (a cleanup operation took nodes out or
    // made them smaller): the high-confidence total is summed again, and the rows are
    // announced, so the panel shows what is left, not what was found.
    void treeChanged();

    // The look-up over the installed desktop-file ids and Flatpak ids of the folders
    // `folders` names (asked on the GUI thread), read on the worker pool.
    static OrphanLookup installedApplicationsLookup(std::function<ApplicationFolders()> folders);
    // installedApplicationsLookup over the user's own folders.
    static OrphanLookup systemOrphanLookup();

Q_SIGNALS:
    // Announced on every assignment of the groups.
    void groupsChanged();
    // Announced only when the total changed.
    void highConfidenceTotalChanged();
    // Rows may have left the tree: their look and the section totals may have changed.
    void liveRowsChanged();
    // Announced only when the flag changed, after the groups of a finished run are set.
    void isClassifyingChanged();

private:
    void setGroups(std::vector<CategoryGroup> groups);
    void setHighConfidenceTotal(int64_t total);
    void setIsClassifying(bool value);
    int64_t liveHighConfidenceTotal() const;
    void finishClassification(uint64_t generation, const FileNodePtr& root, double diagnosticMaxAge,
                              double cacheMaxAge, const QPointer<CleanupListStore>& store, NameSet orphaned);

    Environment environment_;
    std::vector<CategoryGroup> groups_;
    int64_t highConfidenceTotal_ = 0;
    FileNodePtr classifiedRoot_;
    std::optional<int64_t> lastClassifiedRootID_;
    std::optional<int64_t> lastDiagnosticAgeDays_;
    std::optional<int64_t> lastCacheStalenessAgeDays_;
    // Bumped by every update that starts or cancels a classification; an answer that comes
    // back for an older one is dropped.
    uint64_t generation_ = 0;
    bool isClassifying_ = false;
};

} // namespace qv
