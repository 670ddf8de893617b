// file_operations_bench [--runs N] [--move-mib N] [--move-files N] [--trash-files N] SRC DST
//
// The main window's cleanup operations over the real file layer, offscreen, while a probe
// on the GUI thread measures the longest time the window could not answer (the largest
// gap between the ticks of a 1 ms timer):
//
// - a move of a folder of --move-files files (2,000, 2 GiB in all by default) from SRC to
//   DST through the window (favourite, tick, Move to…, a chosen folder), timed from the
//   confirmation to the end of the batch, beside the file layer's own move, `cp -a` +
//   `rm -rf`, and `cp -a` + `sync -f` + `rm -rf` of the same folder in the same direction,
//   in rotating order over --runs runs (medians). SRC and DST on different devices
//   (/dev/shm and /tmp) make it a cross-device move;
// - a move to the Trash of a folder of --trash-files files (100,000) in DST, the Trash in
//   DST too, so the Trash takes it by a rename as it does at home.
//
// Each part ends in a line with its `longest_stall_ms=`.

#include "BenchTiming.h"
#include "BenchWindow.h"
#include "StallMeter.h"
#include "app/CleanupOperations.h"
#include "app/ContentView.h"
#include "app/QuorvaneApp.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/SidebarViewModel.h"
#include "platform/FileOperations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qv;
using bench::Clock;
using bench::msSince;

namespace {

// A move of 2 GiB with a slow flush can take minutes on a loaded machine.
bool waitUntil(const std::function<bool()>& condition) {
    return bench::waitUntil(condition, 1'800'000);
}

bool waitFor(double ms) {
    return bench::waitUntil([] { return false; }, ms);
}

void makeFiles(const std::string& folder, int count, int64_t bytesEach) {
    std::filesystem::create_directories(folder);
    std::vector<char> block(size_t(std::min<int64_t>(bytesEach, 1 << 20)));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char((i * 2654435761u) >> 24);
    for (int i = 0; i < count; ++i) {
        std::ofstream out(folder + "/file-" + std::to_string(i) + ".bin", std::ios::binary);
        for (int64_t written = 0; written < bytesEach;) {
            const int64_t n = std::min<int64_t>(bytesEach - written, int64_t(block.size()));
            out.write(block.data(), std::streamsize(n));
            written += n;
        }
    }
}

double timeCommand(const std::string& command) {
    const Clock::time_point start = Clock::now();
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "failed: %s\n", command.c_str());
    return msSince(start);
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

dev_t deviceOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_dev;
}

struct Window {
    QuorvaneApp& app;

    ContentViewModel& model() const { return app.mainWindow().model(); }
    CleanupOperations& operations() const { return model().operations(); }

    // Shows the folder as a favourite and ticks its child `name`.
    FileNodePtr showAndTick(const std::string& folder, const std::string& name) {
        SidebarViewModel& sidebar = app.sidebarViewModel();
        sidebar.addFavorite(folder);
        QUuid id;
        for (const ScanSource& favourite : sidebar.favorites())
            if (favourite.url == folder)
                id = favourite.id;
        app.mainWindow().model().rescan(id);
        waitUntil([&] {
            const FileNodePtr& root = app.quorvaViewModel().rootNode();
            return root && root->url() == folder && !sidebar.scanningSourceID();
        });
        waitFor(300);
        for (const FileNodePtr& child : app.quorvaViewModel().rootNode()->children())
            if (child->name() == name) {
                app.cleanupListStore().add(child);
                return child;
            }
        std::fprintf(stderr, "no %s in %s\n", name.c_str(), folder.c_str());
        return {};
    }
};

} // namespace

int main(int argc, char** argv) {
    int runs = 3, moveFiles = 2000, trashFiles = 100'000;
    int64_t moveMiB = 2048;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--move-mib" && i + 1 < argc)
            moveMiB = std::atoll(argv[++i]);
        else if (arg == "--move-files" && i + 1 < argc)
            moveFiles = std::atoi(argv[++i]);
        else if (arg == "--trash-files" && i + 1 < argc)
            trashFiles = std::atoi(argv[++i]);
        else
            paths.push_back(arg);
    }
    if (paths.size() != 2) {
        std::fprintf(stderr, "usage: file_operations_bench [--runs N] [--move-mib N] [--move-files N] "
                             "[--trash-files N] SRC DST\n");
        return 2;
    }
    const std::string src = paths[0] + "/qv-fileops-src";
    const std::string dst = paths[1] + "/qv-fileops-dst";
    std::filesystem::remove_all(src);
    std::filesystem::remove_all(dst);
    std::filesystem::create_directories(src);
    std::filesystem::create_directories(dst + "/into");
    // The Trash of the trash part lies on the device of what it takes.
    const std::string dataHome = dst + "/data-home";
    std::filesystem::create_directories(dataHome);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    std::printf("move %s -> %s: %s devices\n", src.c_str(), dst.c_str(),
                deviceOf(src) == deviceOf(dst) ? "the same" : "different");

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir temp;
    QuorvaneApp::Environment environment = bench::isolatedEnvironment(temp);
    environment.window.chooseFolder = [into = dst + "/into"](const FolderRequest&) {
        return ChosenFolder{ChosenFolder::Outcome::chosen, into, {}};
    };
    auto owned = std::make_unique<QuorvaneApp>(std::move(environment));
    QuorvaneApp& app = *owned;
    Window window{app};
    app.show();
    waitUntil([&] { return app.mainWindow().isVisible(); });
    bench::StallMeter probe;

    // The move, alternated with cp -a + rm -rf of the same folder in the same direction.
    const std::string folder = src + "/move";
    const std::string big = folder + "/big";
    makeFiles(big, moveFiles, moveMiB * 1024 * 1024 / moveFiles);
    // Four ways of moving the same folder the same way, in a rotating order: the window; the
    // file layer alone, which shows what the window adds; cp -a + rm -rf; and the same with a
    // flush of the destination between them, the safety the layer gives a move.
    enum Way { viaWindow, viaLayer, plain, plainFlushed, kWays };
    const char* names[kWays] = {"window", "file layer alone", "cp -a + rm -rf", "cp -a + sync -f + rm -rf"};
    std::vector<double> times[kWays];
    std::vector<double> moveStalls;
    const std::unique_ptr<FileOperations> layer = makeSystemFileOperations();
    const std::string target = dst + "/into/big";
    for (int run = 0; run < runs; ++run) {
        for (int turn = 0; turn < kWays; ++turn) {
            const Way way = Way((turn + run) % kWays);
            const Clock::time_point start = Clock::now();
            switch (way) {
            case viaWindow: {
                if (!window.showAndTick(folder, "big"))
                    return 1;
                const Clock::time_point confirmed = Clock::now();
                probe.start();
                window.operations().requestMoveOfCleanupList();
                window.operations().confirmMove();
                waitUntil([&] { return window.operations().isBatchRunning(); });
                waitUntil([&] { return !window.operations().isBatchRunning(); });
                times[way].push_back(msSince(confirmed));
                waitFor(300);
                moveStalls.push_back(probe.stop());
                if (window.operations().showingErrorAlert())
                    std::fprintf(stderr, "the move reported: %s\n",
                                 window.operations().errorAlertMessage().toLocal8Bit().constData());
                break;
            }
            case viaLayer: {
                const FileOperationResult result = layer->moveItem(big, target, {});
                times[way].push_back(msSince(start));
                if (!result.succeeded())
                    std::fprintf(stderr, "the layer reported: %s\n", result.message.c_str());
                break;
            }
            case plain:
                times[way].push_back(
                    timeCommand("cp -a " + quoted(big) + " " + quoted(target) + " && rm -rf " + quoted(big)));
                break;
            case plainFlushed:
                times[way].push_back(timeCommand("cp -a " + quoted(big) + " " + quoted(target) +
                                                 " && sync -f " + quoted(target) + " && rm -rf " +
                                                 quoted(big)));
                break;
            case kWays:
                break;
            }
            // Back to where it started, untimed.
            timeCommand("cp -a " + quoted(target) + " " + quoted(folder + "/") + " && rm -rf " +
                        quoted(target));
        }
        std::printf("run %d:", run + 1);
        for (int way = 0; way < kWays; ++way)
            std::printf(" %s %.0f ms;", names[way], times[way].back());
        std::printf(" longest stall %.1f ms\n", moveStalls.back());
    }
    const double windowMedian = bench::median(times[viaWindow]);
    const double plainMedian = bench::median(times[plain]);
    std::printf("move of %d files, %lld MiB: window_ms=%.0f layer_ms=%.0f cp_rm_ms=%.0f cp_sync_rm_ms=%.0f "
                "ratio=%.2f window_vs_layer=%.2f longest_stall_ms=%.1f\n",
                moveFiles, (long long)moveMiB, windowMedian, bench::median(times[viaLayer]), plainMedian,
                bench::median(times[plainFlushed]), windowMedian / plainMedian,
                windowMedian / bench::median(times[viaLayer]),
                *std::max_element(moveStalls.begin(), moveStalls.end()));
    std::filesystem::remove_all(src);

    // The trash of a folder of many files.
    const std::string trashFolder = dst + "/trash";
    makeFiles(trashFolder + "/many", trashFiles, 100);
    if (!window.showAndTick(trashFolder, "many"))
        return 1;
    const Clock::time_point start = Clock::now();
    probe.start();
    window.operations().requestTrashOfCleanupList();
    window.operations().confirmTrash();
    waitUntil([&] { return !window.operations().isBatchRunning(); });
    const double trashMs = msSince(start);
    waitFor(500);
    const double trashStall = probe.stop();
    if (window.operations().showingErrorAlert())
        std::fprintf(stderr, "the trash reported: %s\n",
                     window.operations().errorAlertMessage().toLocal8Bit().constData());
    std::printf("trash of a folder of %d files: trash_ms=%.0f longest_stall_ms=%.1f\n", trashFiles, trashMs,
                trashStall);

    owned.reset();
    std::filesystem::remove_all(dst);
    return 0;
}
