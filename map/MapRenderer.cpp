#include "map/MapRenderer.h"

#include "map/MapColors.h"
#include "map/MapGeometry.h"
#include "map/MapPaintPrimitives.h"
#include "map/SunburstPainter.h"
#include "map/TreemapPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace qv {

using namespace mapdraw;

namespace {

void drawCheckmarkBadge(QPainter& painter, const MapSegment& segment, QPointF center, const MapScene& scene) {
    const std::optional<BadgeGeometry> badge = checkmarkBadge(segment, center);
    if (!badge)
        return;
    const double d = badge->diameter;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(scene.palette.accent, 1.2));
    painter.drawEllipse(circleRect(badge->center, d / 2));
    // The check glyph, drawn as strokes so it needs no symbol font.
    const double g = d * 0.65;
    QPainterPath check;
    check.moveTo(badge->center + QPointF(-0.30 * g, 0.02 * g));
    check.lineTo(badge->center + QPointF(-0.08 * g, 0.24 * g));
    check.lineTo(badge->center + QPointF(0.32 * g, -0.22 * g));
    QPen pen(scene.palette.accent, std::max(g * 0.16, 1.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
}

void paintHighlights(QPainter& painter, const MapScene& scene, QPointF center) {
    const MapStyle& style = *scene.style;
    for (const MapSegment& segment : scene.segments) {
        if (!isHovered(segment, scene.marks.highlightedID) && !isSelected(segment, scene.marks.selectionID))
            continue;
        const QPainterPath path = segmentPath(segment, center, style);
        fillShape(painter, path, white(style.selectionFillOpacity), false);
        strokeShape(painter, path, style.selectionStrokeWidth, white(style.selectionStrokeOpacity));
        // A segment's badge and label lie above its highlight.
        if (isMarkedForCleanup(segment, scene.marks))
            drawCheckmarkBadge(painter, segment, center, scene);
        if (segment.rect)
            drawTreemapLabel(painter, segment, scene);
    }
}

void paintStage(QPainter& painter, const MapScene& scene) {
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRectF(QPointF(0, 0), scene.size), scene.palette.windowBackground);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!scene.isTreemap)
        drawStageGlow(painter, scene.size, *scene.style);
}

// The segments' shapes: fills, sheen and separators. `visible` is the part of the
// canvas being painted, for painting the layer in strips.
void paintSegmentShapes(QPainter& painter, const MapScene& scene, const QRectF& visible) {
    const QPointF center(scene.size.width() / 2, scene.size.height() / 2);
    if (scene.isTreemap)
        paintTreemapSegments(painter, scene, visible);
    else
        paintSunburstSegments(painter, scene, center, visible);
}

// What the base layer shows on top of the shapes: the cleanup badges, the treemap's
// labels and the sunburst's hub (no label or highlight reaches into the centre hole, so
// it can lie beneath them). Few and mostly text, so painted in one piece.
void paintSegmentMarks(QPainter& painter, const MapScene& scene) {
    const QPointF center(scene.size.width() / 2, scene.size.height() / 2);
    for (const MapSegment& segment : scene.segments) {
        if (isMarkedForCleanup(segment, scene.marks))
            drawCheckmarkBadge(painter, segment, center, scene);
        if (scene.isTreemap && segment.rect)
            drawTreemapLabel(painter, segment, scene);
    }
    if (!scene.isTreemap)
        paintHub(painter, scene, center);
}

} // namespace

MapFonts MapFonts::fromBase(const QFont& base) {
    auto make = [&](int pixelSize, QFont::Weight weight) {
        QFont font = base;
        font.setPixelSize(pixelSize);
        font.setWeight(weight);
        return font;
    };
    MapFonts fonts;
    fonts.label = make(11, QFont::Medium);
    fonts.labelSize = make(10, QFont::Normal);
    fonts.sunburstLabel = make(13, QFont::Medium);
    fonts.sunburstLabelSize = make(11, QFont::Normal);
    fonts.hubName = make(15, QFont::DemiBold);
    fonts.hubSize = make(11, QFont::Normal);
    return fonts;
}

void MapRenderer::paintBase(QPainter& painter, const MapScene& scene) {
    painter.save();
    setUpPainter(painter);
    paintStage(painter, scene);
    paintSegmentShapes(painter, scene, QRectF(QPointF(0, 0), scene.size));
    paintSegmentMarks(painter, scene);
    painter.restore();
}

void MapRenderer::paintOverlay(QPainter& painter, const MapScene& scene) {
    painter.save();
    setUpPainter(painter);
    const QPointF center(scene.size.width() / 2, scene.size.height() / 2);
    paintHighlights(painter, scene, center);
    if (!scene.isTreemap)
        paintSunburstLabels(painter, scene);
    painter.restore();
}

QRegion MapRenderer::overlayRegion(const MapScene& scene) {
    QRegion region;
    const QPointF center(scene.size.width() / 2, scene.size.height() / 2);
    for (const MapSegment& segment : scene.segments) {
        if (isHovered(segment, scene.marks.highlightedID) || isSelected(segment, scene.marks.selectionID))
            region += highlightBounds(segment, center, *scene.style).toAlignedRect();
    }
    if (scene.isTreemap)
        return region;
    for (const PlacedSunburstLabel& label :
         placeSunburstLabels(scene.segments, QRectF(QPointF(0, 0), scene.size), scene.marks)) {
        // Names are not clipped to their column and may run past it.
        QRectF text = label.row;
        if (label.isLeftColumn)
            text.setLeft(0);
        else
            text.setRight(scene.size.width());
        region += text.adjusted(-2, -2, 2, 2).toAlignedRect();
        region +=
            QRectF(label.leader.p1(), label.leader.p2()).normalized().adjusted(-2, -2, 2, 2).toAlignedRect();
    }
    return region;
}

void MapRenderer::paintFrame(QPainter& painter, const MapScene& scene) {
    paintBase(painter, scene);
    paintOverlay(painter, scene);
}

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
