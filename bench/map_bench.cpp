// map_bench DIR OUTDIR
//
// Scans DIR, lays its root out and paints it offscreen at 1100 x 720 in both modes,
// writes OUTDIR/sunburst.png and OUTDIR/treemap.png (and the same at device pixel
// ratio 2 as sunburst@2x.png and treemap@2x.png), and prints how long the layout, a
// full paint (base layer and overlay) and a hover frame (cached base layer and
// overlay) take. Then the same for two synthetic folders: one of 100,000 children, and
// trees that give about 5,000 segments. Paint times are at device pixel ratio 2.

#include "BenchTiming.h"
#include "map/MapRenderer.h"
#include "map/QuorvaView.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"
#include "model/core/BulkScanEngine.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace qv;
using bench::Clock;
using bench::median;
using bench::msSince;

namespace {

// Other work on the machine only ever adds time, so the fastest of several runs is
// the best estimate of what the code itself costs.
double fastest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

FileNodePtr makeFile(const std::string& name, int64_t size) {
    return FileNode::create({.name = name, .isDirectory = false, .logicalSize = size, .allocatedSize = size});
}

FileNodePtr makeFolder(const std::string& name, std::vector<FileNodePtr> children,
                       std::string_view url = {}) {
    int64_t size = 0;
    for (const auto& c : children)
        size += c->allocatedSize();
    auto folder = FileNode::create(
        {.name = name, .isDirectory = true, .logicalSize = size, .allocatedSize = size, .cachedUrl = url});
    folder->adoptChildren(std::move(children));
    return folder;
}

// 100,000 children with sizes spread like a real download or cache folder: a few
// large files and a long tail of small ones; one in a hundred is a folder of 20 files.
FileNodePtr hundredThousandChildren() {
    std::mt19937_64 random(42);
    std::lognormal_distribution<double> sizes(10.0, 2.6);
    std::vector<FileNodePtr> children;
    children.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        const std::string name = "item-" + std::to_string(i);
        if (i % 100 == 0) {
            std::vector<FileNodePtr> files;
            for (int k = 0; k < 20; ++k)
                files.push_back(makeFile("f" + std::to_string(k), int64_t(sizes(random)) + 1));
            children.push_back(makeFolder(name, std::move(files)));
        } else {
            children.push_back(makeFile(name + ".dat", int64_t(sizes(random)) + 1));
        }
    }
    return makeFolder("hundred-thousand", std::move(children), "/synthetic/hundred-thousand");
}

// 1,000 folders of 2 folders of 1 file, all alike: 5,000 arcs of a point or more at
// 1800 x 1150.
FileNodePtr fiveThousandArcs() {
    std::vector<FileNodePtr> top;
    for (int i = 0; i < 1000; ++i) {
        std::vector<FileNodePtr> middle;
        for (int k = 0; k < 2; ++k)
            middle.push_back(makeFolder("m" + std::to_string(k), {makeFile("leaf", 1'000'000)}));
        top.push_back(makeFolder("t" + std::to_string(i), std::move(middle)));
    }
    return makeFolder("five-thousand-arcs", std::move(top), "/synthetic/five-thousand-arcs");
}

FileNodePtr fiveThousandRects() {
    std::vector<FileNodePtr> files;
    for (int i = 0; i < 5000; ++i)
        files.push_back(makeFile("r" + std::to_string(i), 1'000'000 + (i % 7) * 10'000));
    return makeFolder("five-thousand-rects", std::move(files), "/synthetic/five-thousand-rects");
}

struct Figures {
    size_t segments = 0;
    double layoutMs = 0;
    double fullPaintMs = 0;
    double hoverFrameMs = 0;        // what the view repaints: the overlay's old and new area
    double wholeOverlayFrameMs = 0; // the same change with the whole window repainted
};

// Times the view's own layout, a full paint into a fresh base layer and hover frames
// over the cached one, at `ratio`.
Figures measure(QuorvaView& view, QuorvaViewModel& viewModel, qreal ratio, const QString& savePath = {}) {
    Figures f;
    const QSizeF size(view.size());
    const QRectF rect(QPointF(0, 0), size);
    std::vector<double> layouts;
    for (int i = 0; i < 7; ++i) {
        const auto start = Clock::now();
        const auto segments = view.computeSegments(rect);
        layouts.push_back(msSince(start));
        f.segments = segments.size();
    }
    f.layoutMs = fastest(layouts);

    const std::vector<MapSegment>& segments = view.segments();
    QImage frame((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    MapScene scene = view.mapScene();

    std::vector<double> fulls;
    MapBaseLayerCache cache;
    for (int i = 0; i < 7; ++i) {
        cache.invalidate();
        const auto start = Clock::now();
        QPainter painter(&frame);
        painter.drawImage(QPointF(0, 0), cache.image(scene, ratio));
        MapRenderer::paintOverlay(painter, scene);
        painter.end();
        fulls.push_back(msSince(start));
    }
    f.fullPaintMs = fastest(fulls);
    if (!savePath.isEmpty() && !frame.save(savePath))
        std::fprintf(stderr, "map_bench: could not write %s\n", qPrintable(savePath));

    // Hover over a spread of segments, one frame each, as the pointer moving across:
    // the view works out the overlay's new area and repaints it with the old one.
    std::vector<double> hovers;
    std::vector<double> wholes;
    QRegion painted = MapRenderer::overlayRegion(scene);
    const size_t step = std::max<size_t>(segments.size() / 40, 1);
    for (size_t i = 0; i < segments.size(); i += step) {
        viewModel.setHighlightedNodeID(segments[i].highlightID());
        scene = view.mapScene();
        auto start = Clock::now();
        const QRegion now = MapRenderer::overlayRegion(scene);
        {
            QPainter painter(&frame);
            painter.setClipRegion(painted + now);
            painter.drawImage(QPointF(0, 0), cache.image(scene, ratio));
            MapRenderer::paintOverlay(painter, scene);
        }
        hovers.push_back(msSince(start));
        painted = now;
        start = Clock::now();
        {
            QPainter painter(&frame);
            painter.drawImage(QPointF(0, 0), cache.image(scene, ratio));
            MapRenderer::paintOverlay(painter, scene);
        }
        wholes.push_back(msSince(start));
    }
    viewModel.setHighlightedNodeID(std::nullopt);
    f.hoverFrameMs = median(hovers);
    f.wholeOverlayFrameMs = median(wholes);
    return f;
}

const char* modeName(QuorvaViewModel::VisualizationMode mode) {
    return mode == QuorvaViewModel::VisualizationMode::treemap ? "treemap" : "sunburst";
}

void report(const char* what, QuorvaViewModel::VisualizationMode mode, QSize size, qreal ratio,
            const Figures& f) {
    std::printf("%-18s %-8s %4dx%-4d @%.0fx %5zu segments | layout %6.2f ms | full paint %6.2f ms | "
                "relayout+repaint %6.2f ms | hover frame %5.2f ms (whole window %5.2f ms)\n",
                what, modeName(mode), size.width(), size.height(), ratio, f.segments, f.layoutMs,
                f.fullPaintMs, f.layoutMs + f.fullPaintMs, f.hoverFrameMs, f.wholeOverlayFrameMs);
    std::fflush(stdout);
}

void run(const char* what, QuorvaView& view, QuorvaViewModel& viewModel,
         QuorvaViewModel::VisualizationMode mode, QSize size) {
    viewModel.setVisualizationMode(mode);
    view.resize(size);
    view.segments();
    report(what, mode, size, 2, measure(view, viewModel, 2));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: map_bench DIR OUTDIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string dir = argv[1];
    const QString outDir = QFile::decodeName(argv[2]);
    QDir().mkpath(outDir);

    // A settings file of our own, so the user's settings are neither read nor written.
    QTemporaryDir settingsDir;
    SettingsStore settings(settingsDir.filePath(QStringLiteral("settings.ini")));
    CleanupListStore cleanupList;
    QuorvaViewModel viewModel;

    const auto scanStart = Clock::now();
    BulkScanEngine engine({}, {}, int(std::max(1u, std::thread::hardware_concurrency())));
    ScanResult result;
    try {
        result = engine.scan(dir, CancellationToken());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "map_bench: scan of %s failed: %s\n", dir.c_str(), e.what());
        return 1;
    }
    std::printf("scan of %s: %.0f ms, root holds %zu children\n", dir.c_str(), msSince(scanStart),
                result.root->childCount());
    double load[1] = {0};
    if (getloadavg(load, 1) == 1)
        std::printf("load average %.1f on %d processors (layout and full paint: fastest of 7 runs; hover: "
                    "median of about 40 frames)\n",
                    load[0], std::max(1u, std::thread::hardware_concurrency()));

    viewModel.setRoot(result.root, result.accounting, false);
    QuorvaView view(&viewModel, &cleanupList, &settings);
    view.resize(1100, 720);
    view.show();
    using Mode = QuorvaViewModel::VisualizationMode;
    for (Mode mode : {Mode::sunburst, Mode::treemap}) {
        viewModel.setVisualizationMode(mode);
        view.segments();
        const QString file =
            outDir + QLatin1Char('/') + QLatin1String(modeName(mode)) + QStringLiteral(".png");
        if (!view.grab().save(file))
            std::fprintf(stderr, "map_bench: could not write %s\n", qPrintable(file));
        const QString file2x =
            outDir + QLatin1Char('/') + QLatin1String(modeName(mode)) + QStringLiteral("@2x.png");
        report(dir.c_str(), mode, view.size(), 2, measure(view, viewModel, 2, file2x));
    }

    const FileNodePtr hundred = hundredThousandChildren();
    viewModel.setRoot(hundred, std::nullopt, false);
    for (Mode mode : {Mode::sunburst, Mode::treemap})
        run("100,000 children", view, viewModel, mode, QSize(1100, 720));

    const FileNodePtr arcs = fiveThousandArcs();
    viewModel.setRoot(arcs, std::nullopt, false);
    run("5,000 arcs", view, viewModel, Mode::sunburst, QSize(1800, 1150));
    const FileNodePtr rects = fiveThousandRects();
    viewModel.setRoot(rects, std::nullopt, false);
    run("5,000 rectangles", view, viewModel, Mode::treemap, QSize(1100, 720));
    return 0;
}
