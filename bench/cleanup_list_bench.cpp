// cleanup_list_bench [COUNT]
//
// Times the cleanup list's batch operations on COUNT files of one folder (default
// 100,000), and on twice and four times as many, with an observer that reads the list's
// totals on every announcement as a cleanup bar does: one batch add, one batch removal of
// every other node, one batch removal of the rest; then the same with one call per node.
// Median of 7 runs each. The last line gives the batch figures at COUNT and how much
// longer four times COUNT takes (about 4 when the batches are linear).

#include "BenchTiming.h"
#include "model/CleanupListStore.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace qv;
using bench::Clock;
using bench::median;
using bench::msSince;

namespace {

struct Figures {
    double addMs = 0;
    double removeHalfMs = 0;
    double removeRestMs = 0;
    double total() const { return addMs + removeHalfMs + removeRestMs; }
};

struct Fixture {
    explicit Fixture(int count) {
        folder = FileNode::create({.name = "data", .isDirectory = true, .cachedUrl = "/data"});
        for (int i = 0; i < count; ++i) {
            nodes.push_back(FileNode::create(
                {.name = "file-" + std::to_string(i) + ".dat", .logicalSize = 4096, .allocatedSize = 4096}));
            (i % 2 == 0 ? evens : odds).push_back(nodes.back());
        }
        folder->adoptChildren(std::vector<FileNodePtr>(nodes));
    }
    FileNodePtr folder;
    std::vector<FileNodePtr> nodes, evens, odds;
};

template <class Add, class Remove> Figures measure(const Fixture& fixture, Add add, Remove remove) {
    std::vector<Figures> runs;
    for (int run = 0; run < 7; ++run) {
        CleanupListStore store;
        volatile int64_t seen = 0;
        QObject::connect(&store, &CleanupListStore::itemsChanged, [&] {
            seen = seen + store.trashableAllocatedSize() + int64_t(store.items().size());
        });
        Figures f;
        auto start = Clock::now();
        add(store, fixture.nodes);
        f.addMs = msSince(start);
        start = Clock::now();
        remove(store, fixture.evens);
        f.removeHalfMs = msSince(start);
        start = Clock::now();
        remove(store, fixture.odds);
        f.removeRestMs = msSince(start);
        if (!store.items().empty())
            std::abort();
        runs.push_back(f);
    }
    Figures m;
    std::vector<double> values;
    for (auto field : {&Figures::addMs, &Figures::removeHalfMs, &Figures::removeRestMs}) {
        values.clear();
        for (const Figures& f : runs)
            values.push_back(f.*field);
        m.*field = median(values);
    }
    return m;
}

Figures batches(const Fixture& fixture) {
    return measure(
        fixture, [](CleanupListStore& s, const std::vector<FileNodePtr>& n) { s.add(n); },
        [](CleanupListStore& s, const std::vector<FileNodePtr>& n) { s.remove(n); });
}

// One call per node, with the observer running after each: only for comparison.
Figures oneByOne(const Fixture& fixture) {
    return measure(
        fixture,
        [](CleanupListStore& s, const std::vector<FileNodePtr>& nodes) {
            for (const FileNodePtr& n : nodes)
                s.add(n);
        },
        [](CleanupListStore& s, const std::vector<FileNodePtr>& nodes) {
            for (const FileNodePtr& n : nodes)
                s.remove(n);
        });
}

void print(const char* what, int count, const Figures& f) {
    std::printf("%-12s %8d nodes: add %8.2f ms  remove half %8.2f ms  remove rest %8.2f ms\n", what, count,
                f.addMs, f.removeHalfMs, f.removeRestMs);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100'000;

    Figures atCount, atFourTimes;
    for (int scale : {1, 2, 4}) {
        const Fixture fixture(count * scale);
        const Figures f = batches(fixture);
        print("batch", count * scale, f);
        if (scale == 1)
            atCount = f;
        if (scale == 4)
            atFourTimes = f;
    }
    // Each single call announces and the observer walks the whole list: quadratic by
    // nature, so only a tenth of COUNT.
    const int small = std::max(1, count / 10);
    print("one by one", small, oneByOne(Fixture(small)));

    std::printf("batch_add_ms=%.2f batch_remove_half_ms=%.2f batch_remove_rest_ms=%.2f scaling_4x=%.2f\n",
                atCount.addMs, atCount.removeHalfMs, atCount.removeRestMs,
                atCount.total() > 0 ? atFourTimes.total() / atCount.total() : 0.0);
    return 0;
}
