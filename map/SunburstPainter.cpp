#include "map/SunburstPainter.h"

#include "items/SizeText.h"
#include "map/MapColors.h"
#include "map/MapGeometry.h"
#include "map/MapPaintPrimitives.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace qv::mapdraw {

namespace {

constexpr double kGlowRadiusFactor = 1.05;

// The colour under an edge two segments share, for its separator.
QColor mixed(const QColor& a, const QColor& b) {
    return QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2,
                            (a.blueF() + b.blueF()) / 2, (a.alphaF() + b.alphaF()) / 2);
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

} // namespace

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

} // namespace qv::mapdraw
