#include "map/MapRenderer.h"

#include "items/SizeText.h"
#include "map/MapColors.h"
#include "map/MapGeometry.h"
#include "map/MapPaintPrimitives.h"
#include "map/TreemapPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace qv {

using namespace mapdraw;

namespace {

constexpr double kGlowRadiusFactor = 1.05;
QColor mixed(const QColor& a, const QColor& b) {
    return QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2,
                            (a.blueF() + b.blueF()) / 2, (a.alphaF() + b.alphaF()) / 2);
}

void drawStageGlow(QPainter& painter, QSizeF size, const MapStyle& style) {
    const QPointF center(size.width() / 2, size.height() / 2);
    const double radius = std::min(size.width(), size.height()) * 0.5 * kGlowRadiusFactor;
    if (radius <= 0)
        return;
    QRadialGradient glow(center, radius);
    glow.setColorAt(0, white(style.stageGlowOpacity));
    glow.setColorAt(1, white(0));
    fillShape(painter, circlePath(center, radius), glow, false);
}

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

// The segments of one ring, in the order of their angles.
struct Ring {
    double inner = 0;
    double outer = 0;
    std::vector<const MapSegment*> segments;
};

std::vector<Ring> ringsOf(std::span<const MapSegment> segments) {
    std::map<std::pair<double, double>, std::vector<const MapSegment*>> byRadii;
    for (const MapSegment& segment : segments) {
        if (segment.rect || segment.endAngle <= segment.startAngle ||
            segment.outerRadius <= segment.innerRadius)
            continue;
        byRadii[{segment.innerRadius, segment.outerRadius}].push_back(&segment);
    }
    std::vector<Ring> rings;
    for (auto& [radii, members] : byRadii) {
        std::stable_sort(members.begin(), members.end(), [](const MapSegment* a, const MapSegment* b) {
            return a->startAngle < b->startAngle;
        });
        rings.push_back({radii.first, radii.second, std::move(members)});
    }
    return rings;
}

constexpr double kTouching = 1e-9;

bool touches(const MapSegment& before, const MapSegment& after) {
    return after.startAngle <= before.endAngle + kTouching;
}

// One past the last segment of the run of touching, same-coloured segments of `ring`
// that starts at `first`: such a run is filled and outlined as one arc.
size_t colourRunEnd(const Ring& ring, size_t first) {
    const QColor color = baseColor(*ring.segments[first]);
    size_t end = first + 1;
    while (end < ring.segments.size() && touches(*ring.segments[end - 1], *ring.segments[end]) &&
           baseColor(*ring.segments[end]) == color)
        ++end;
    return end;
}

// The radial sheen of a ring with the faint rim just inside its outer edge, as one
// gradient: white fading out from the inner edge, and a 1-point line of white centred
// 0.75 points inside the outer edge. With `opaqueBase` the gradient is that colour
// with the white over it, so one fill paints both; without it, it is the white alone.
QRadialGradient ringSheen(QPointF center, double inner, double outer, const MapStyle& style,
                          std::optional<QColor> opaqueBase = std::nullopt) {
    const double end = std::max(outer, inner + 1);
    const double sheen = style.segmentGradientDepth * 0.32;
    const double rim = style.segmentGradientDepth * 0.4;
    auto sheenAt = [&](double r) { return sheen * std::clamp(1 - (r - inner) / (end - inner), 0.0, 1.0); };
    auto t = [&](double r) { return std::clamp(r / end, 0.0, 1.0); };
    auto color = [&](double alpha) { return opaqueBase ? underWhite(*opaqueBase, alpha) : white(alpha); };
    QRadialGradient gradient(center, end);
    gradient.setColorAt(0, color(sheen));
    gradient.setColorAt(t(inner), color(sheen));
    const double rimCenter = std::max(outer - 0.75, 0.0);
    const double rimFrom = std::max(rimCenter - 0.5, inner);
    const double rimTo = std::min(rimCenter + 0.5, end);
    if (rimTo - rimFrom > 0.05) {
        constexpr double kEdge = 1e-4;
        auto withRim = [&](double r) { return 1 - (1 - sheenAt(r)) * (1 - rim); };
        gradient.setColorAt(std::max(t(rimFrom) - kEdge, t(inner)), color(sheenAt(rimFrom)));
        gradient.setColorAt(t(rimFrom), color(withRim(rimFrom)));
        gradient.setColorAt(t(rimTo), color(withRim(rimTo)));
        gradient.setColorAt(std::min(t(rimTo) + kEdge, 1.0), color(sheenAt(rimTo)));
    }
    gradient.setColorAt(1, color(0));
    return gradient;
}

// `visible` is the part of the canvas being painted (a tile of it when the base layer
// is painted in parallel); shapes outside it are skipped.
void paintSunburstSegments(QPainter& painter, const MapScene& scene, QPointF center, const QRectF& visible) {
    const MapStyle& style = *scene.style;
    const std::vector<Ring> rings = ringsOf(scene.segments);
    auto seen = [&](double inner, double outer, double start, double end) {
        return visible.intersects(sunburstBounds(center, inner, outer, start, end));
    };

    // Fills with their sheen: touching segments of one colour make one arc, since a
    // branch keeps its colour in the outer rings. A long opaque arc and the white over
    // it are painted as one gradient. Short arcs are filled plainly and get their white
    // in one gradient per stretch of them: many small gradient fills cost more than
    // their area.
    constexpr double kOwnSheenArcLength = 24;
    for (const Ring& ring : rings) {
        const double middle = (ring.inner + ring.outer) / 2;
        const QRadialGradient sheen = ringSheen(center, ring.inner, ring.outer, style);
        std::optional<std::pair<double, double>> stretch; // short arcs waiting for their white
        auto flush = [&] {
            if (stretch && seen(ring.inner, ring.outer, stretch->first, stretch->second))
                fillShape(painter,
                          sunburstPath(center, ring.inner, ring.outer, stretch->first, stretch->second),
                          sheen, false);
            stretch.reset();
        };
        for (size_t i = 0; i < ring.segments.size();) {
            const QColor color = baseColor(*ring.segments[i]);
            const size_t j = colourRunEnd(ring, i);
            const double from = ring.segments[i]->startAngle;
            const double to = ring.segments[j - 1]->endAngle;
            i = j;
            if (stretch && from > stretch->second + kTouching)
                flush();
            const bool ownSheen = color.alpha() == 255 && (to - from) * middle >= kOwnSheenArcLength;
            if (ownSheen)
                flush();
            if (!seen(ring.inner, ring.outer, from, to))
                continue;
            const QPainterPath path = sunburstPath(center, ring.inner, ring.outer, from, to);
            if (ownSheen) {
                fillShape(painter, path, ringSheen(center, ring.inner, ring.outer, style, color), true);
                continue;
            }
            fillShape(painter, path, color, color.alpha() == 255);
            if (stretch)
                stretch->second = to;
            else
                stretch = std::make_pair(from, to);
        }
        flush();
    }

    // Separators, just inside every segment's outline: the arcs along the ring's
    // edges (one per run of one colour) and a radial line at each end. An edge two
    // segments share is outlined by both, so it is drawn once with both lines' darkness.
    const double inset = style.separatorStrokeWidth / 2;
    for (const Ring& ring : rings) {
        const double outerLine = std::max(ring.outer - inset, ring.inner);
        const double innerLine = std::min(ring.inner + inset, outerLine);
        for (size_t i = 0; i < ring.segments.size();) {
            const QColor color = baseColor(*ring.segments[i]);
            const size_t j = colourRunEnd(ring, i);
            const double from = ring.segments[i]->startAngle;
            const double to = ring.segments[j - 1]->endAngle;
            if (seen(ring.inner, ring.outer, from, to)) {
                QPainterPath arcs;
                arcs.moveTo(polar(center, outerLine, from));
                arcTo(arcs, center, outerLine, from, to);
                if (innerLine > 0) {
                    arcs.moveTo(polar(center, innerLine, from));
                    arcTo(arcs, center, innerLine, from, to);
                }
                setSeparatorPen(painter, style, color);
                painter.drawPath(arcs);
            }
            i = j;
        }
        for (size_t k = 0; k < ring.segments.size(); ++k) {
            const MapSegment& segment = *ring.segments[k];
            if (!seen(ring.inner, ring.outer, segment.startAngle, segment.endAngle))
                continue;
            const QColor color = baseColor(segment);
            const MapSegment* before = k > 0 ? ring.segments[k - 1] : nullptr;
            if (before && touches(*before, segment))
                setSeparatorPen(painter, style, mixed(baseColor(*before), color), 2);
            else
                setSeparatorPen(painter, style, color);
            painter.drawLine(polar(center, ring.inner, segment.startAngle),
                             polar(center, ring.outer, segment.startAngle));
            const MapSegment* after = k + 1 < ring.segments.size() ? ring.segments[k + 1] : nullptr;
            if (!after || !touches(segment, *after)) {
                setSeparatorPen(painter, style, color);
                painter.drawLine(polar(center, ring.inner, segment.endAngle),
                                 polar(center, ring.outer, segment.endAngle));
            }
        }
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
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

void paintSunburstLabels(QPainter& painter, const MapScene& scene) {
    const QRectF canvas(QPointF(0, 0), scene.size);
    const std::vector<PlacedSunburstLabel> labels = placeSunburstLabels(scene.segments, canvas, scene.marks);
    if (labels.empty())
        return;
    const QPen leader(withAlpha(scene.palette.secondaryLabel, scene.palette.secondaryLabel.alphaF() * 0.45),
                      0.75);
    painter.setBrush(Qt::NoBrush);
    for (const PlacedSunburstLabel& label : labels) {
        painter.setPen(leader);
        painter.drawLine(label.leader);
        painter.setPen(label.isAggregate ? scene.palette.secondaryLabel : scene.palette.label);
        auto draw = [&](const QFont& font, QPointF at, const QString& text) {
            if (label.isLeftColumn)
                drawTextTopRight(painter, font, at, text);
            else
                drawTextTopLeft(painter, font, at, text);
        };
        draw(scene.fonts->sunburstLabel, label.nameTop, label.name);
        if (label.size) {
            painter.setPen(scene.palette.secondaryLabel);
            draw(scene.fonts->sunburstLabelSize, label.sizeTop, *label.size);
        }
    }
}

void paintHub(QPainter& painter, const MapScene& scene, QPointF center) {
    if (!scene.focusedNode)
        return;
    const HubGeometry hub = hubGeometry(scene.size, scene.style->centerHoleRatio);
    if (!hub.drawsHub)
        return;
    fillShape(painter, circlePath(center, hub.radius), scene.palette.windowBackground,
              scene.palette.windowBackground.alpha() == 255);
    constexpr double kRimWidth = 1.75;
    fillShape(painter, annulusPath(center, hub.radius - kRimWidth / 2, hub.radius + kRimWidth / 2),
              white(scene.style->hubRimOpacity), false);
    if (!hub.drawsName)
        return;

    const QColor primary = scene.palette.isDark ? QColor(Qt::white) : scene.palette.label;
    const QColor secondary =
        scene.palette.isDark ? QColor::fromRgbF(0.6f, 0.6f, 0.6f) : scene.palette.secondaryLabel;
    auto nameFont = [&](int pixelSize) {
        QFont font = scene.fonts->hubName;
        font.setPixelSize(pixelSize);
        return font;
    };
    const HubName name = fitHubName(
        displayNameText(scene.focusedNode->name()), hub.maxTextWidth,
        [&](const QString& text, int size) { return QFontMetricsF(nameFont(size)).horizontalAdvance(text); });
    const QFont font = nameFont(name.pointSize);
    painter.setPen(primary);
    if (!hub.drawsSize) {
        drawTextCentered(painter, font, center, name.text);
        return;
    }
    const QString size = byteCountText(scene.focusedNode->allocatedSize());
    const double h1 = QFontMetricsF(font).height();
    const double h2 = QFontMetricsF(scene.fonts->hubSize).height();
    const double half = (h1 + 3 + h2) / 2;
    drawTextCentered(painter, font, QPointF(center.x(), center.y() - half + h1 / 2), name.text);
    painter.setPen(secondary);
    drawTextCentered(painter, scene.fonts->hubSize, QPointF(center.x(), center.y() + half - h2 / 2), size);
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
