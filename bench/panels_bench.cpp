// panels_bench DIR
//
// Scans DIR as the application does and times the panel models on the tree, against the
// floor of a plain iterative walk over every node that reads its allocated size, in the
// same process. Median of 9 runs each (7 for the junk model):
//   - Biggest Files refresh with limits 200 and 1000;
//   - Categories refresh, and the heap allocations it makes;
//   - the System Junk update's GUI-thread part (the update call plus the continuation that
//     classifies, groups and pre-selects once the application look-up is back; the look-up
//     itself runs on the worker pool and is shown apart), without a user library in the tree
//     and with a synthetic cache folder of 10,000 entries (every other one named like an
//     application id, so 5,000 candidates go to the look-up);
//   - all three after a root change: both refreshes and the junk GUI part.
// The last line of standard output is
//
//     floor_ms=F biggest_ratio=B categories_ratio=C junk_gui_ms=J all_ratio=A
//
// with B the larger of the two limits' ratios and J the figure with the cache folder.

#include "BenchTiming.h"
#include "bench/BenchSupport.h"
#include "model/CleanupListStore.h"
#include "model/core/BulkScanEngine.h"
#include "model/core/ScanEngine.h"
#include "panels/BiggestFilesViewModel.h"
#include "panels/CategoriesViewModel.h"
#include "panels/SystemJunkViewModel.h"

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <vector>

using namespace qv;
using bench::Clock;
using bench::median;
using bench::msSince;

// Every heap allocation of the process is counted, so a refresh can show that it makes no
// allocation per node.
static std::atomic<uint64_t> gAllocations{0};

void* operator new(size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

// The floor: every node once, its allocated size read.
struct FloorWalk {
    uint64_t nodes = 0;
    int64_t sum = 0;
};

FloorWalk floorWalk(const FileNode& root) {
    FloorWalk result;
    std::vector<const FileNode*> stack{&root};
    stack.reserve(1024);
    while (!stack.empty()) {
        const FileNode* n = stack.back();
        stack.pop_back();
        ++result.nodes;
        result.sum += n->allocatedSize();
        for (const FileNodePtr& c : n->children())
            stack.push_back(c.get());
    }
    return result;
}

template <class F> double medianMs(int runs, F&& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        f();
        times.push_back(msSince(start));
    }
    return median(times);
}

// A folder of `count` entries under `parent`: every other one named like an application id,
// every third one older than the cache age.
FileNodePtr syntheticCacheFolder(std::string_view name, int count, Timestamp now) {
    auto folder = FileNode::create({.name = name, .isDirectory = true});
    std::vector<FileNodePtr> entries;
    entries.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const std::string entryName =
            i % 2 == 0 ? "org.bench.App" + std::to_string(i) : "cache-" + std::to_string(i);
        const Timestamp date = i % 3 == 0 ? now - 60 * 86400.0 : now - 3600.0;
        entries.push_back(FileNode::create({.name = entryName,
                                            .isDirectory = true,
                                            .logicalSize = 4096,
                                            .allocatedSize = 4096,
                                            .modificationDate = date}));
    }
    folder->adoptChildren(std::move(entries));
    return folder;
}

// The junk model's GUI-thread time for one update of a new root: the call itself and the
// continuation run when the look-up answers. The look-up's own time is measured apart.
struct JunkTimes {
    double updateMs = 0;
    double continuationMs = 0;
    double lookupMs = 0;
    size_t items = 0;
    double guiMs() const { return updateMs + continuationMs; }
};

class JunkBench {
public:
    explicit JunkBench(JunkLibrary library) {
        SystemJunkViewModel::OrphanLookup system = SystemJunkViewModel::systemOrphanLookup();
        SystemJunkViewModel::Environment environment{
            .library = [library] { return library; },
            .orphanLookup =
                [this, system](std::vector<std::string> candidates, std::function<void(NameSet)> done) {
                    lookupStart_ = Clock::now();
                    system(std::move(candidates), [this, done = std::move(done)](NameSet orphaned) {
                        times_.lookupMs = msSince(lookupStart_);
                        auto start = Clock::now();
                        done(std::move(orphaned));
                        times_.continuationMs = msSince(start);
                        answered_ = true;
                    });
                },
        };
        model_ = std::make_unique<SystemJunkViewModel>(std::move(environment));
    }

    JunkTimes run(const FileNodePtr& root) {
        model_->update(nullptr, &store_, 30, 14);
        store_.removeAll();
        times_ = {};
        answered_ = false;
        auto start = Clock::now();
        model_->update(root, &store_, 30, 14);
        times_.updateMs = msSince(start);
        while (!answered_)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        for (const auto& group : model_->groups())
            times_.items += group.items.size();
        return times_;
    }

private:
    std::unique_ptr<SystemJunkViewModel> model_;
    CleanupListStore store_;
    JunkTimes times_;
    Clock::time_point lookupStart_;
    bool answered_ = false;
};

JunkTimes medianJunk(JunkBench& bench, const FileNodePtr& root, int runs) {
    std::vector<JunkTimes> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(bench.run(root));
    std::vector<double> gui, lookup;
    for (const auto& t : all) {
        gui.push_back(t.guiMs());
        lookup.push_back(t.lookupMs);
    }
    JunkTimes result = all.back();
    // The median run by GUI time, with its parts.
    std::sort(all.begin(), all.end(),
              [](const JunkTimes& a, const JunkTimes& b) { return a.guiMs() < b.guiMs(); });
    result = all[all.size() / 2];
    result.lookupMs = median(lookup);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: panels_bench DIR\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const std::string path = bench::absolutePath(argv[1]);

    long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    ScanEngine engine(std::make_unique<BulkScanEngine>(defaultDeviceIDProvider, isRootPath,
                                                       int(processors > 0 ? processors : 1)));
    CancellationToken cancel;
    ScanResult result;
    try {
        result = engine.scan(path, cancel);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "panels_bench: scan of %s failed: %s\n", path.c_str(), e.what());
        return 1;
    }
    const FileNodePtr root = result.root;
    if (!root) {
        std::fprintf(stderr, "panels_bench: scan of %s gave no tree\n", path.c_str());
        return 1;
    }

    constexpr int kRuns = 9;
    // Warm the caches once so the first timed walk is not the one that pages the tree in.
    const FloorWalk walk = floorWalk(*root);
    const double floorMs = medianMs(kRuns, [&] {
        volatile int64_t sink = floorWalk(*root).sum;
        (void)sink;
    });
    std::printf("tree: %" PRIu64 " nodes\n", walk.nodes);
    std::printf("floor (iterative walk reading allocatedSize): %.2f ms\n", floorMs);

    BiggestFilesViewModel biggest;
    double biggestRatio = 0;
    for (int64_t limit : {200, 1000}) {
        const double ms = medianMs(kRuns, [&] { biggest.refresh(root, limit); });
        const double ratio = ms / floorMs;
        biggestRatio = std::max(biggestRatio, ratio);
        std::printf("biggest files, limit %" PRId64 ": %.2f ms (%.2fx floor, %zu entries)\n", limit, ms,
                    ratio, biggest.entries().size());
    }

    CategoriesViewModel categories;
    const double categoriesMs = medianMs(kRuns, [&] { categories.refresh(root); });
    const uint64_t allocationsBefore = gAllocations.load();
    categories.refresh(root);
    const uint64_t categoryAllocations = gAllocations.load() - allocationsBefore;
    std::printf("categories: %.2f ms (%.2fx floor, %zu categories, %" PRIu64
                " heap allocations in one refresh for %" PRIu64 " nodes)\n",
                categoriesMs, categoriesMs / floorMs, categories.summaries().size(), categoryAllocations,
                walk.nodes);

    // Without a library: the model finds the user's folders nowhere in the tree.
    JunkBench noLibrary(JunkLibrary::forHome("/nonexistent-home", nullptr));
    const JunkTimes bare = medianJunk(noLibrary, root, 7);
    std::printf("system junk without a library: GUI thread %.3f ms (update %.3f + continuation %.3f), "
                "look-up off the GUI thread %.2f ms, %zu items\n",
                bare.guiMs(), bare.updateMs, bare.continuationMs, bare.lookupMs, bare.items);

    // With a synthetic cache folder of 10,000 entries in the scanned tree, standing for the
    // user's cache folder; the scanned folder stands for the home folder.
    const Timestamp now = double(std::time(nullptr));
    {
        std::vector<FileNodePtr> children(root->children().begin(), root->children().end());
        children.push_back(syntheticCacheFolder("bench-cache", 10000, now));
        root->adoptChildren(std::move(children));
    }
    JunkBench withCache(JunkLibrary::forHome(path, (path + "/bench-cache").c_str()));
    const JunkTimes cached = medianJunk(withCache, root, 7);
    std::printf(
        "system junk with a 10,000-entry cache folder: GUI thread %.3f ms (update %.3f + continuation "
        "%.3f), look-up off the GUI thread %.2f ms, %zu items\n",
        cached.guiMs(), cached.updateMs, cached.continuationMs, cached.lookupMs, cached.items);

    // All three, as the main window runs them when the root changes.
    std::vector<double> allTimes;
    for (int i = 0; i < 7; ++i) {
        auto start = Clock::now();
        biggest.refresh(root, 200);
        categories.refresh(root);
        const double modelsMs = msSince(start);
        allTimes.push_back(modelsMs + withCache.run(root).guiMs());
    }
    const double allMs = median(allTimes);
    std::printf("all three after a root change: %.2f ms (%.2fx floor)\n", allMs, allMs / floorMs);

    std::printf("floor_ms=%.2f biggest_ratio=%.2f categories_ratio=%.2f junk_gui_ms=%.3f all_ratio=%.2f\n",
                floorMs, biggestRatio, categoriesMs / floorMs, cached.guiMs(), allMs / floorMs);
    std::fflush(stdout);
    return 0;
}
