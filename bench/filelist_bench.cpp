// The folder list over one folder of 100,000 children and one of a million (about 10 %
// folders, 5 % dot names, log-normal sizes, 2 % undated), offscreen, median of 7 runs each:
//  - rebuilds of the model by every key and order, with names' collation keys cold and warm,
//    and with folders first and hidden grouping each on and off;
//  - from the update to the first paint of the table at 1100 x 720, with the number of data()
//    calls and of file-system calls on the listed nodes' paths (there must be none);
//  - a Shift-click range over all rows, and the header box taking them all off again, each
//    through the view with its observers.
// The last two lines of each folder sum it up for comparison between runs; the figures of the
// million are what must stay linear (a range and the header box within 100 ms, a cold sort by
// name within 250 ms and a warm one within 60 ms).
//   filelist_bench [children]   (one folder of that many instead)

#include "bench/BenchTiming.h"
#include "bench/FileListBenchAccess.h"
#include "filelist/FileListViewModel.h"
#include "items/CleanupCheckbox.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"

#include <QApplication>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace qv;
using qv::bench::Clock;
using qv::bench::median;
using qv::bench::msSince;

// Every path of the benchmark's nodes lies under this folder, which does not exist. Calls
// that open or look at a path under it are counted: the list must make none.
static constexpr const char kFakeRoot[] = "/nonexistent-quorvane-bench";
// Atomic because file calls can come from any thread. It is initialised at compile time, so it is
// valid even for calls made before main() starts.
static std::atomic<long> gTreeFileCalls{0};

// Compares only the prefix, without the terminating zero, so "/nonexistent-quorvane-bench/bench/x"
// counts. A path relative to a directory descriptor does not match. Relaxed order is enough, as
// the number guards no other data.
static void countPath(const char* path) {
    if (path && std::strncmp(path, kFakeRoot, sizeof(kFakeRoot) - 1) == 0)
        gTreeFileCalls.fetch_add(1, std::memory_order_relaxed);
}

// Finds the definition that comes after the executable's in the search order, which is the
// library's own. A plain call by name would lead back into the wrapper and recurse without end.
template <class F> static F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The mode argument of an open call, present only when it creates a file.
#define QV_MODE_ARGUMENT(mode, flags)                                                                        \
    mode_t mode = 0;                                                                                         \
    if ((flags) & (O_CREAT | O_TMPFILE)) {                                                                   \
        va_list args;                                                                                        \
        va_start(args, flags);                                                                               \
        mode = mode_t(va_arg(args, int));                                                                    \
        va_end(args);                                                                                        \
    }

// The executable's definitions take the place of the C library's for Qt too.
extern "C" {
// Counts, then forwards. The static makes the symbol lookup happen on the first call only. The
// mode is passed on in every case; the real function ignores it unless the flags create a file.
int open(const char* path, int flags, ...) {
    countPath(path);
    QV_MODE_ARGUMENT(mode, flags);
    static auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}
// A symbol of its own: code built for large files calls this name and would go uncounted if only
// open() were replaced.
int open64(const char* path, int flags, ...) {
    countPath(path);
    QV_MODE_ARGUMENT(mode, flags);
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
    countPath(path);
    QV_MODE_ARGUMENT(mode, flags);
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(dir, path, flags, mode);
}
int stat(const char* path, struct stat* buf) {
    countPath(path);
    static auto real = next<int (*)(const char*, struct stat*)>("stat");
    return real(path, buf);
}
int lstat(const char* path, struct stat* buf) {
    countPath(path);
    static auto real = next<int (*)(const char*, struct stat*)>("lstat");
    return real(path, buf);
}
int stat64(const char* path, struct stat64* buf) {
    countPath(path);
    static auto real = next<int (*)(const char*, struct stat64*)>("stat64");
    return real(path, buf);
}
int lstat64(const char* path, struct stat64* buf) {
    countPath(path);
    static auto real = next<int (*)(const char*, struct stat64*)>("lstat64");
    return real(path, buf);
}
int fstatat(int dir, const char* path, struct stat* buf, int flags) {
    countPath(path);
    static auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return real(dir, path, buf, flags);
}
int fstatat64(int dir, const char* path, struct stat64* buf, int flags) {
    countPath(path);
    static auto real = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return real(dir, path, buf, flags);
}
// Needs its own wrapper, because a caller of statx() does not pass through the stat family above.
int statx(int dir, const char* path, int flags, unsigned mask, struct statx* buf) {
    countPath(path);
    static auto real = next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
    return real(dir, path, flags, mask, buf);
}
// Catches tests for existence or permission, which touch the path without opening it or reading
// its attributes.
int access(const char* path, int mode) {
    countPath(path);
    static auto real = next<int (*)(const char*, int)>("access");
    return real(path, mode);
}
}

namespace {

// An odd number, so the median is a real run: index 7 / 2 = 3, the fourth of seven sorted times.
constexpr int kRuns = 7;

// Builds the test folder. The fixed seed gives the same tree for the same count, so runs can be
// compared, as long as the standard library stays the same: the distributions' algorithms are left
// to the implementation. The sizes have a median of e^11, about 60,000 bytes, with a long tail
// upwards.
FileNodePtr makeFolder(size_t count) {
    std::mt19937_64 random(20240601);
    std::lognormal_distribution<double> sizes(11.0, 2.5);
    std::uniform_real_distribution<double> unit(0, 1);
    const char* stems[] = {"IMG_", "report ", "file", "Screenshot ", "track", "data-", "Invoice ", "notes"};
    const char* extensions[] = {".jpg", ".pdf",  ".txt",    ".png", ".mp3",
                                ".csv", ".docx", ".tar.gz", "",     ".MOV"};
    std::vector<FileNodePtr> children;
    children.reserve(count);
    int64_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        // Three independent draws, so a child can be a folder, hidden and undated at once.
        // Separate statements fix their order; changing it, or adding a draw, changes the whole
        // tree after that point and makes older figures incomparable.
        const bool isFolder = unit(random) < 0.10;
        const bool isDot = unit(random) < 0.05;
        const bool undated = unit(random) < 0.02;
        std::string name = isDot ? "." : "";
        // Unique names, numbers inside them, the extension last.
        if (isFolder)
            name += "Folder " + std::to_string(random() % 50000) + "-" + std::to_string(i);
        else
            name += std::string(stems[random() % 8]) + std::to_string(random() % 100000) + "-" +
                    std::to_string(i) + extensions[random() % 10];
        // The cap cuts off the extreme tail and keeps the sum in range: 100,000 children at 5e11
        // make 5e16, far below the int64_t limit of about 9.2e18.
        const int64_t size = int64_t(std::min(sizes(random), 5e11));
        total += size;
        children.push_back(FileNode::create({
            .name = name,
            .isDirectory = isFolder,
            .logicalSize = size,
            .allocatedSize = size,
            .isHidden = isDot,
            .modificationDate = undated ? std::nullopt : std::optional<Timestamp>(1.4e9 + unit(random) * 3e8),
        }));
    }
    // The children are created with names only, so this path is what puts the tree under
    // kFakeRoot, where countPath() notices access to it.
    FileNodePtr folder = FileNode::create({.name = "bench",
                                           .isDirectory = true,
                                           .logicalSize = total,
                                           .allocatedSize = total,
                                           .cachedUrl = std::string(kFakeRoot) + "/bench"});
    folder->adoptChildren(std::move(children));
    return folder;
}

struct Timing {
    double ms;
    std::vector<double> all;
};

// Runs the task kRuns times and takes the median, which one disturbed run cannot shift much. The
// optional preparation runs before every repetition, outside the measured time, and has to restore
// the state that the task uses up.
template <class F> Timing measure(F&& run, const std::function<void()>& before = {}) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        if (before)
            before();
        const auto start = Clock::now();
        run();
        times.push_back(msSince(start));
    }
    return {median(times), times};
}

const char* keyName(FileListSortKey key) {
    switch (key) {
    case FileListSortKey::name:
        return "name";
    case FileListSortKey::kindLabel:
        return "kind";
    case FileListSortKey::modificationSortKey:
        return "modified";
    case FileListSortKey::allocatedSize:
        return "size";
    }
    return "?";
}

} // namespace

// Every figure for one folder of `count` children; false when the list touched the file
// system.
static bool measureFolder(size_t count) {
    const FileNodePtr folder = makeFolder(count);
    std::printf("folder of %zu children, median of %d runs\n", count, kRuns);

    // Rebuilds by key and order. Names and kinds cold: a model that has sorted nothing yet.
    double sizeMs = 0, modifiedMs = 0, nameCold = 0, nameWarm = 0, kindCold = 0, kindWarm = 0;
    for (FileListSortKey key : {FileListSortKey::allocatedSize, FileListSortKey::modificationSortKey,
                                FileListSortKey::name, FileListSortKey::kindLabel}) {
        for (bool reverse : {false, true}) {
            const std::vector<FileListSortComparator> order{{key, reverse}};
            std::unique_ptr<FileListViewModel> cold;
            const Timing first = measure(
                [&] {
                    cold->setSortOrder(order);
                    cold->update(folder, 0, true, true);
                },
                [&] { cold = std::make_unique<FileListViewModel>(); });
            FileListViewModel warm;
            warm.setSortOrder(order);
            warm.update(folder, 0, true, true);
            const Timing again = measure([&] { warm.rebuild(); });
            std::printf("rebuild by %-8s %-7s cold %7.1f ms  warm %7.1f ms\n", keyName(key),
                        reverse ? "reverse" : "forward", first.ms, again.ms);
            switch (key) {
            case FileListSortKey::allocatedSize:
                sizeMs = std::max(sizeMs, std::max(first.ms, again.ms));
                break;
            case FileListSortKey::modificationSortKey:
                modifiedMs = std::max(modifiedMs, std::max(first.ms, again.ms));
                break;
            case FileListSortKey::name:
                nameCold = std::max(nameCold, first.ms);
                nameWarm = std::max(nameWarm, again.ms);
                break;
            case FileListSortKey::kindLabel:
                kindCold = std::max(kindCold, first.ms);
                kindWarm = std::max(kindWarm, again.ms);
                break;
            }
        }
    }

    // Folders first and grouping, each on and off, by size (largest first).
    {
        FileListViewModel model;
        double base = 0;
        for (bool foldersFirst : {false, true}) {
            for (bool group : {false, true}) {
                model.update(folder, 0, group, foldersFirst);
                const Timing t = measure([&] { model.rebuild(); });
                if (!foldersFirst && !group)
                    base = t.ms;
                std::printf("rebuild by size, folders first %-3s grouping %-3s %7.1f ms (%+.0f %%)\n",
                            foldersFirst ? "on" : "off", group ? "on" : "off", t.ms,
                            base > 0 ? (t.ms / base - 1) * 100 : 0.0);
            }
        }
    }

    // The view: from the update to the first paint, then the range and the header box.
    QTemporaryDir settingsDir;
    SettingsStore settings(settingsDir.filePath(QStringLiteral("settings.ini")));
    CleanupListStore cleanup;
    int observed = 0;
    QObject::connect(&cleanup, &CleanupListStore::itemsChanged, [&] { ++observed; });
    double firstPaint = 0;
    uint64_t dataCalls = 0;
    long fileCalls = 0;
    int visibleRows = 0;
    double shiftRange = 0, headerRemove = 0;
    {
        FileListViewModel model;
        FileListView view(&model, &cleanup, &settings, {});
        view.resize(1100, 720);
        view.show();
        QCoreApplication::processEvents();
        FileListBenchInspector inspector(view);
        FileNodePtr empty = FileNode::create({.name = "empty", .isDirectory = true, .cachedUrl = "/empty"});
        std::vector<double> paints;
        for (int i = 0; i < kRuns; ++i) {
            view.setFocusedNode(empty);
            view.repaint();
            inspector.resetDataCalls();
            const long callsBefore = gTreeFileCalls.load();
            const auto start = Clock::now();
            view.setFocusedNode(folder);
            view.repaint();
            paints.push_back(msSince(start));
            dataCalls = std::max(dataCalls, inspector.dataCalls());
            fileCalls = std::max(fileCalls, gTreeFileCalls.load() - callsBefore);
        }
        firstPaint = median(paints);
        FileListTable* table = inspector.table();
        visibleRows = table->viewport()->height() / FileListTable::kRowHeight + 1;
        std::printf("update to first paint at 1100 x 720: %.1f ms, %llu data() calls for %d visible rows, "
                    "%ld file-system calls on the nodes\n",
                    firstPaint, static_cast<unsigned long long>(dataCalls), visibleRows, fileCalls);

        const int last = int(inspector.tableModel()->rows().size()) - 1;
        const Timing range = measure(
            [&] {
                table->scrollToBottom();
                inspector.click(last, Qt::ShiftModifier);
            },
            [&] {
                cleanup.removeAll();
                table->scrollToTop();
                inspector.click(0);
            });
        shiftRange = range.ms;
        std::printf("shift range over %d rows: %.1f ms (%zu listed, eligible rows only)\n", last + 1,
                    shiftRange, cleanup.items().size());
        const Timing remove = measure([&] { inspector.allRowsCheckbox()->toggle(); },
                                      [&] {
                                          cleanup.removeAll();
                                          inspector.allRowsCheckbox()->toggle();
                                      });
        headerRemove = remove.ms;
        std::printf("header box taking %zu rows off: %.1f ms (%zu left; %d list announcements in all)\n",
                    size_t(last + 1), headerRemove, cleanup.items().size(), observed);
    }
    std::printf("children=%zu modified_ms=%.1f kind_cold_ms=%.1f kind_warm_ms=%.1f data_calls=%llu "
                "visible_rows=%d file_calls=%ld\n",
                count, modifiedMs, kindCold, kindWarm, static_cast<unsigned long long>(dataCalls),
                visibleRows, fileCalls);
    std::printf("children=%zu size_ms=%.1f name_cold_ms=%.1f name_warm_ms=%.1f first_paint_ms=%.1f "
                "shift_range_ms=%.1f header_remove_ms=%.1f\n",
                count, sizeMs, nameCold, nameWarm, firstPaint, shiftRange, headerRemove);
    return fileCalls == 0;
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::vector<size_t> counts =
        argc > 1 ? std::vector<size_t>{size_t(std::stoul(argv[1]))} : std::vector<size_t>{100'000, 1'000'000};
    bool clean = true;
    for (size_t count : counts)
        clean = measureFolder(count) && clean;
    return clean ? 0 : 1;
}
