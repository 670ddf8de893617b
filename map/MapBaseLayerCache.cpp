#include "map/MapRenderer.h"

#include "map/MapPaintPrimitives.h"
#include "map/MapRenderPasses.h"

#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace qv {

using namespace mapdraw;

const QImage& MapBaseLayerCache::image(const MapScene& scene, qreal devicePixelRatio) {
    if (valid_ && size_ == scene.size && ratio_ == devicePixelRatio)
        return base_;
    const QSize pixels(std::max(1, int(std::ceil(scene.size.width() * devicePixelRatio))),
                       std::max(1, int(std::ceil(scene.size.height() * devicePixelRatio))));
    // The stage (background and glow) depends only on the size, the ratio, the
    // background colour and the mode, and is kept apart so a new layout reuses it.
    const StageKey stageKey{pixels, devicePixelRatio, scene.palette.windowBackground.rgba(), scene.isTreemap};
    if (!(stageKey == stageKey_) || stage_.isNull()) {
        stage_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        stage_.setDevicePixelRatio(devicePixelRatio);
        QPainter painter(&stage_);
        setUpPainter(painter);
        paintStage(painter, scene);
        stageKey_ = stageKey;
    }
    // The layer's memory is kept from one layout to the next: fresh pages for a
    // screen-sized image cost more than copying the stage into old ones.
    if (base_.size() != pixels || base_.format() != stage_.format())
        base_ = QImage(pixels, stage_.format());
    std::memcpy(base_.bits(), stage_.constBits(), size_t(stage_.sizeInBytes()));
    base_.setDevicePixelRatio(devicePixelRatio);
    paintShapesInParallel(base_, scene);
    {
        QPainter painter(&base_);
        setUpPainter(painter);
        paintSegmentMarks(painter, scene);
    }
    size_ = scene.size;
    ratio_ = devicePixelRatio;
    valid_ = true;
    ++paintCount_;
    return base_;
}

void MapBaseLayerCache::paintShapesInParallel(QImage& image, const MapScene& scene) {
    // Horizontal strips of whole device rows, one thread each. Each strip is its own
    // paint device over the image's rows, so antialiased edges across a strip border
    // come out as if painted at once. No text is drawn here (see paintSegmentMarks).
    constexpr int kMinStripRows = 96;
    const int rows = image.height();
    const int strips = std::clamp(std::min(QThread::idealThreadCount(), rows / kMinStripRows), 1, 8);
    const qreal ratio = image.devicePixelRatio();
    // Taken once, here: bits() detaches a shared image, which must not happen in the
    // strips' threads.
    uchar* const bits = image.bits();
    auto paintStrip = [&image, &scene, bits, ratio](int top, int bottom) {
        QImage strip(bits + qsizetype(top) * image.bytesPerLine(), image.width(), bottom - top,
                     image.bytesPerLine(), image.format());
        strip.setDevicePixelRatio(ratio);
        QPainter painter(&strip);
        setUpPainter(painter);
        painter.translate(0, -top / ratio);
        paintSegmentShapes(painter, scene,
                           QRectF(0, top / ratio, image.width() / ratio, (bottom - top) / ratio));
    };
    if (strips == 1) {
        paintStrip(0, rows);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(size_t(strips - 1));
    for (int i = 1; i < strips; ++i) {
        const int top = rows * i / strips;
        const int bottom = rows * (i + 1) / strips;
        try {
            threads.emplace_back(paintStrip, top, bottom);
        } catch (const std::system_error&) {
            // No thread to be had: this strip is painted here, like the first.
            paintStrip(top, bottom);
        }
    }
    paintStrip(0, rows / strips);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace qv
