// Times one scan of a folder the way the application runs it and reports what the
// finished tree costs.
//
//     scan_bench [--engine bulk|enum] [--threads N] [--free] DIR
//
// The engine (bulk by default, or the directory-enumeration one) is made as the scan
// coordinator makes it: the default device-id provider, the system-root test and, for
// the bulk engine, one concurrent subfolder scan per active processor on the shared
// worker pool; it runs through a ScanEngine. --threads N gives the bulk engine a pool of
// its own of N threads and N concurrent subfolder scans, to compare with other walkers
// on the same number of threads. The ScanResult is held until everything is measured, as the
// application holds it in its scan cache. The engine prints its own summary line; the
// last line of standard output is
//
//     nodes=N allocated=BYTES logical=BYTES seconds=S peak_rss_kib=K
//
// with N counted by walking the tree, S the wall time of the scan call and K the
// process's peak resident set. The tree is not freed at exit, as the window keeps a
// finished scan (a line before the last one says so), so timings of the whole process
// leave its teardown out; with --free it is freed and the time that took goes to
// standard error.

#include "bench/BenchSupport.h"
#include "model/core/BulkScanEngine.h"
#include "model/core/FileManagerScanEngine.h"
#include "model/core/ScanEngine.h"
#include "model/core/WorkerPool.h"

#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: scan_bench [--engine bulk|enum] [--threads N] [--free] DIR\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string engineName = "bulk";
    std::string dir;
    long threads = 0;
    bool frees = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--free")
            frees = true;
        else if (a == "--engine" && i + 1 < argc)
            engineName = argv[++i];
        else if (a.starts_with("--engine="))
            engineName = std::string(a.substr(9));
        else if (a == "--threads" && i + 1 < argc) {
            char* end = nullptr;
            threads = std::strtol(argv[++i], &end, 10);
            if (!end || *end || threads < 1 || threads > 1024)
                return usage();
        } else if (a.starts_with("-") || !dir.empty())
            return usage();
        else
            dir = std::string(a);
    }
    if (dir.empty() || (engineName != "bulk" && engineName != "enum"))
        return usage();
    const std::string root = qv::bench::absolutePath(dir);

    std::unique_ptr<qv::WorkerPool> pool;
    std::unique_ptr<qv::ScanBackend> backend;
    if (engineName == "bulk") {
        long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
        long concurrent = processors > 0 ? processors : 1;
        if (threads > 0) {
            pool = std::make_unique<qv::WorkerPool>(size_t(threads));
            concurrent = threads;
        }
        backend =
            std::make_unique<qv::BulkScanEngine>(qv::defaultDeviceIDProvider, qv::isRootPath, int(concurrent),
                                                 qv::BulkScanEngine::DirectoryReader(), pool.get());
    } else {
        backend = std::make_unique<qv::FileManagerScanEngine>(qv::defaultDeviceIDProvider, qv::isRootPath);
    }
    qv::ScanEngine engine(std::move(backend));
    qv::CancellationToken cancel;

    qv::ScanResult result;
    double seconds = 0;
    try {
        auto start = std::chrono::steady_clock::now();
        result = engine.scan(root, cancel);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "scan_bench: scan of %s failed: %s\n", root.c_str(), e.what());
        return 1;
    }
    if (!result.root) {
        std::fprintf(stderr, "scan_bench: scan of %s gave no tree\n", root.c_str());
        return 1;
    }

    if (result.root->isRestricted())
        std::fprintf(stderr, "scan_bench: %s could not be read; the tree is one restricted folder\n",
                     root.c_str());

    // The peak is taken with the whole tree alive and before the walk adds its stack.
    long peak = qv::bench::peakRssKiB();
    uint64_t nodes = qv::bench::countNodes(*result.root);
    if (!frees)
        std::printf("scan_bench: the tree is kept at exit, not freed, as the window keeps a finished scan\n");
    std::printf("nodes=%" PRIu64 " allocated=%" PRId64 " logical=%" PRId64 " seconds=%.3f peak_rss_kib=%ld\n",
                nodes, result.root->allocatedSize(), result.root->logicalSize(), seconds, peak);
    std::fflush(stdout);

    if (!frees) {
        // Left to the end of the process, which takes the memory back wholesale.
        new qv::ScanResult(std::move(result));
        return 0;
    }
    // Dropping a big tree should be quick and must not recurse; worth seeing, off stdout.
    auto freeStart = std::chrono::steady_clock::now();
    result = {};
    std::fprintf(stderr, "scan_bench: tree freed in %.3fs\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - freeStart).count());
    return 0;
}
