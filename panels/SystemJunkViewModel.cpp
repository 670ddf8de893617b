/*
 * Turns a scanned tree into per-category groups of junk and queues the confident finds for
 * cleanup. update() records the root and both ages, copies candidate names and hands them to the
 * look-up; the answer comes back through finishClassification(), which classifies, publishes
 * groups and total, then fills the list. A generation number ties each answer to the update that
 * asked for it. Sizes are read from the nodes when they are summed, so the stored total follows a
 * changed tree only once treeChanged() is called.
 */
#include "panels/SystemJunkViewModel.h"

#include "model/CleanupListStore.h"
#include "model/core/CloudStatusDetector.h"
#include "model/core/Saturating.h"
#include "model/core/WorkerPool.h"
#include "platform/InstalledApplications.h"

#include <QCoreApplication>
#include <QDateTime>

#include <array>

namespace qv {

namespace {

constexpr double kSecondsPerDay = 24.0 * 3600.0;

// Dividing as a double keeps the fraction of a second: 1500 ms gives 1.5.
Timestamp systemNow() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

SystemJunkViewModel::OrphanLookup
SystemJunkViewModel::installedApplicationsLookup(std::function<ApplicationFolders()> whereInstalled) {
    return [whereInstalled = std::move(whereInstalled)](std::vector<std::string> candidates,
                                                        std::function<void(NameSet)> done) {
        // The folders are found on the GUI thread (the environment is not for other threads);
        // the worker only lists them.
        ApplicationFolders folders = whereInstalled();
        // The task owns its names, folders and callback, so it reads nothing that belongs to the
        // model; `mutable` lets it move `done` onward.
        WorkerPool::shared().submit([candidates = std::move(candidates), folders = std::move(folders),
                                     done = std::move(done)]() mutable {
            NameSet orphaned;
            for (const std::string& id : unclaimedApplicationIDs(candidates, folders))
                orphaned.insert(id);
            // The application object lives until the process ends; `done` itself checks that
            // its model is still there.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [done = std::move(done), orphaned = std::move(orphaned)]() mutable {
                        done(std::move(orphaned));
                    },
                    Qt::QueuedConnection);
        });
    };
}

SystemJunkViewModel::OrphanLookup SystemJunkViewModel::systemOrphanLookup() {
    return installedApplicationsLookup([] {
        const std::optional<std::string> home = CloudStatusDetector::homeFolder();
        return ApplicationFolders::forUser(home.value_or(std::string()));
    });
}

SystemJunkViewModel::SystemJunkViewModel(QObject* parent) : SystemJunkViewModel(Environment{}, parent) {}

SystemJunkViewModel::SystemJunkViewModel(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)) {
    // After these three checks no member of environment_ is empty, which is why the other methods
    // call them without testing.
    if (!environment_.library)
        environment_.library = &JunkLibrary::forCurrentUser;
    if (!environment_.orphanLookup)
        environment_.orphanLookup = systemOrphanLookup();
    if (!environment_.now)
        environment_.now = &systemNow;
}

SystemJunkViewModel::~SystemJunkViewModel() = default;

bool SystemJunkViewModel::isLive(const FileNode& node) const {
    return classifiedRoot_ && isInTree(node, *classifiedRoot_);
}

// Nothing is cached: each call walks the group again, and the saturating add holds a huge sum at
// the limit instead of overflowing.
int64_t SystemJunkViewModel::liveTotal(const CategoryGroup& group) const {
    int64_t total = 0;
    for (const JunkItem& item : group.items)
        if (isLive(*item.node))
            total = satAdd(total, item.node->allocatedSize());
    return total;
}

// Hidden items count here too, although finishClassification() does not preselect them, so this
// total can exceed what was put on the list.
int64_t SystemJunkViewModel::liveHighConfidenceTotal() const {
    int64_t total = 0;
    for (const CategoryGroup& group : groups_)
        for (const JunkItem& item : group.items)
            if (item.confidence == JunkConfidence::high && isLive(*item.node))
                total = satAdd(total, item.node->allocatedSize());
    return total;
}

void SystemJunkViewModel::treeChanged() {
    // Without groups the total is already 0 and there are no rows to announce.
    if (groups_.empty())
        return;
    setHighConfidenceTotal(liveHighConfidenceTotal());
    // Sent even when the total stayed the same, since a row of lower confidence may have left the
    // tree.
    Q_EMIT liveRowsChanged();
}

void SystemJunkViewModel::setGroups(std::vector<CategoryGroup> groups) {
    groups_ = std::move(groups);
    Q_EMIT groupsChanged();
}

void SystemJunkViewModel::setHighConfidenceTotal(int64_t total) {
    if (highConfidenceTotal_ == total)
        return;
    highConfidenceTotal_ = total;
    Q_EMIT highConfidenceTotalChanged();
}

void SystemJunkViewModel::setIsClassifying(bool value) {
    if (isClassifying_ == value)
        return;
    isClassifying_ = value;
    Q_EMIT isClassifyingChanged();
}

void SystemJunkViewModel::update(const FileNodePtr& root, CleanupListStore* cleanupListStore,
                                 int64_t diagnosticAgeDays, int64_t cacheStalenessAgeDays) {
    if (!root) {
        // Makes an answer still on its way fail the check in finishClassification(); otherwise it
        // would bring groups back after this clearing.
        ++generation_;
        classifiedRoot_.reset();
        // Forgetting the id and the ages lets the same root be classified again when it is passed
        // in later.
        lastClassifiedRootID_.reset();
        lastDiagnosticAgeDays_.reset();
        lastCacheStalenessAgeDays_.reset();
        setGroups({});
        setHighConfidenceTotal(0);
        setIsClassifying(false);
        return;
    }
    // An empty optional equals no number, so the first call with a root always gets past this
    // test.
    if (lastClassifiedRootID_ == root->id() && lastDiagnosticAgeDays_ == diagnosticAgeDays &&
        lastCacheStalenessAgeDays_ == cacheStalenessAgeDays)
        return;

    // The old groups may hold nodes of a tree that is about to be freed, whose locations
    // would then be guesses: they go now, not when the new result comes.
    const bool isNewRoot = classifiedRoot_.get() != root.get();
    lastClassifiedRootID_ = root->id();
    lastDiagnosticAgeDays_ = diagnosticAgeDays;
    lastCacheStalenessAgeDays_ = cacheStalenessAgeDays;
    classifiedRoot_ = root;
    // With the same root and only new ages, the old rows still belong to the current tree and stay
    // until the new result replaces them.
    if (isNewRoot) {
        // setGroups() announces unconditionally, so an already empty list is left alone.
        if (!groups_.empty())
            setGroups({});
        setHighConfidenceTotal(0);
    }

    // The clock counts seconds, so the ages are converted to match: 30 days become 2592000.
    const double diagnosticMaxAge = double(diagnosticAgeDays) * kSecondsPerDay;
    const double cacheMaxAge = double(cacheStalenessAgeDays) * kSecondsPerDay;
    // The names are copied here, on the GUI thread; the look-up never sees the tree.
    std::vector<std::string> candidates =
        JunkClassifier::bundleIdentifierFolderNames(root, environment_.library());

    const uint64_t generation = ++generation_;
    setIsClassifying(true);
    QPointer<SystemJunkViewModel> self(this);
    QPointer<CleanupListStore> store(cleanupListStore);
    // Both QPointers turn null if their object is destroyed meanwhile: a lost model drops the
    // whole answer, a lost store only the filling of the list.
    environment_.orphanLookup(std::move(candidates), [self, generation, root, diagnosticMaxAge, cacheMaxAge,
                                                      store](NameSet orphaned) {
        if (self)
            self->finishClassification(generation, root, diagnosticMaxAge, cacheMaxAge, store,
                                       std::move(orphaned));
    });
}

void SystemJunkViewModel::finishClassification(uint64_t generation, const FileNodePtr& root,
                                               double diagnosticMaxAge, double cacheMaxAge,
                                               const QPointer<CleanupListStore>& store, NameSet orphaned) {
    // If two updates made generations 4 and 5, the answer carrying 4 stops here. It leaves
    // isClassifying_ alone, because the flag now belongs to the later update.
    if (generation != generation_)
        return;
    // Cleared before the groups are announced, so a view redrawn for them no longer waits.
    isClassifying_ = false;

    JunkClassifier classifier{environment_.library(), environment_.now(), diagnosticMaxAge, cacheMaxAge,
                              std::move(orphaned)};
    const std::vector<JunkItem> items = classifier.classify(root);

    // The category's numeric value is the index, so every value must stay below
    // kAllJunkCategories.size().
    std::array<std::vector<JunkItem>, kAllJunkCategories.size()> byCategory;
    std::vector<FileNodePtr> preselected;
    for (const JunkItem& item : items) {
        byCategory[size_t(item.category)].push_back(item);
        // Hidden findings are listed and counted but never put on the list unasked.
        if (item.confidence == JunkConfidence::high && !item.node->isHidden())
            preselected.push_back(item.node);
    }
    std::vector<CategoryGroup> groups;
    // Walking kAllJunkCategories fixes the order of the groups, whatever order the items were
    // found in.
    for (JunkCategory category : kAllJunkCategories)
        if (!byCategory[size_t(category)].empty())
            groups.push_back({category, std::move(byCategory[size_t(category)])});

    // Must precede the total, because liveHighConfidenceTotal() sums over groups_.
    setGroups(std::move(groups));
    setHighConfidenceTotal(liveHighConfidenceTotal());
    // The flag was assigned directly above, bypassing setIsClassifying(), so its signal has to be
    // sent here.
    Q_EMIT isClassifyingChanged();
    if (store && !preselected.empty())
        store->add(std::span<const FileNodePtr>(preselected));
}

} // namespace qv
