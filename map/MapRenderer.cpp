#include "map/MapRenderer.h"

#include "items/SizeText.h"
#include "map/BandedFill.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <numbers>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace qv {

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
constexpr double kHiddenNodeOpacity = 0.65;
constexpr double kGlowRadiusFactor = 1.05;
// Below this side a treemap rectangle's sheen cannot be seen (its strongest white is
// 3.5 %), and it is left out.
constexpr double kTreemapSheenMinSide = 8;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QColor white(double alpha) {
    return withAlpha(Qt::white, alpha);
}

QPointF polar(QPointF center, double radius, double angle) {
    return {center.x() + radius * std::cos(angle), center.y() + radius * std::sin(angle)};
}

QRectF circleRect(QPointF center, double radius) {
    return {center.x() - radius, center.y() - radius, 2 * radius, 2 * radius};
}

// Our angles grow clockwise on screen (y down); QPainterPath's grow counter-clockwise
// in degrees, so every angle and sweep changes sign on the way in.
void arcTo(QPainterPath& path, QPointF center, double radius, double from, double to) {
    path.arcTo(circleRect(center, radius), -from * kDegreesPerRadian, -(to - from) * kDegreesPerRadian);
}

// Shapes are filled with the non-zero winding rule throughout, so a stretch where an
// outline overlaps itself stays filled instead of cancelling out.
QPainterPath sunburstPath(QPointF center, double inner, double outer, double start, double end) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(polar(center, outer, start));
    arcTo(path, center, outer, start, end);
    path.lineTo(polar(center, inner, end));
    arcTo(path, center, inner, end, start);
    path.closeSubpath();
    return path;
}

QPainterPath sunburstPath(const MapSegment& segment, QPointF center) {
    return sunburstPath(center, segment.innerRadius, segment.outerRadius, segment.startAngle,
                        segment.endAngle);
}

// A rounded rectangle whose corners ease into the straight sides instead of meeting
// them at a circle's tangent point, like the continuous corners of the desktop's own
// controls.
QPainterPath continuousRoundedRect(const QRectF& r, double radius) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const double shortSide = std::min(r.width(), r.height());
    radius = std::clamp(radius, 0.0, shortSide / 2);
    if (radius <= 0.01) {
        path.addRect(r);
        return path;
    }
    // How far the curve reaches along each side, and how close its control points stay
    // to the corner: a circle would use (radius, 0.448).
    const double reach = std::min(radius * 1.28, shortSide / 2);
    const double pull = reach * 0.30;
    const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(rt - reach, t);
    path.cubicTo(rt - pull, t, rt, t + pull, rt, t + reach);
    path.lineTo(rt, b - reach);
    path.cubicTo(rt, b - pull, rt - pull, b, rt - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + pull, b, l, b - pull, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + pull, l + pull, t, l + reach, t);
    path.closeSubpath();
    return path;
}

QPainterPath segmentPath(const MapSegment& segment, QPointF center, const MapStyle& style) {
    if (segment.rect)
        return continuousRoundedRect(*segment.rect, style.treemapCornerRadius);
    return sunburstPath(segment, center);
}

QColor baseColor(const MapSegment& segment) {
    if (segment.isNodeSegment() && segment.node && segment.node->isHidden())
        return withAlpha(segment.color, segment.color.alphaF() * kHiddenNodeOpacity);
    return segment.color;
}

void drawTextTopLeft(QPainter& painter, const QFont& font, QPointF topLeft, const QString& text) {
    painter.setFont(font);
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + QFontMetricsF(font).ascent()), text);
}

void drawTextTopRight(QPainter& painter, const QFont& font, QPointF topRight, const QString& text) {
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    painter.drawText(QPointF(topRight.x() - metrics.horizontalAdvance(text), topRight.y() + metrics.ascent()),
                     text);
}

void drawTextCentered(QPainter& painter, const QFont& font, QPointF center, const QString& text) {
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    const double height = metrics.height();
    painter.drawText(QPointF(center.x() - width / 2, center.y() - height / 2 + metrics.ascent()), text);
}

// Opaque fills go in Source mode: for an opaque colour it gives the same pixels as
// SourceOver, and Qt blends its spans in place instead of handing them to a pool.
void fillShape(QPainter& painter, const QPainterPath& path, const QBrush& brush, bool opaque) {
    painter.setCompositionMode(opaque ? QPainter::CompositionMode_Source
                                      : QPainter::CompositionMode_SourceOver);
    fillBanded(painter, path, brush);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

QPainterPath circlePath(QPointF center, double radius) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(circleRect(center, radius));
    return path;
}

// The ring between two radii (a circle outline, for instance), for a winding fill.
QPainterPath annulusPath(QPointF center, double inner, double outer) {
    QPainterPath path;
    path.addEllipse(circleRect(center, outer));
    path.addEllipse(circleRect(center, std::max(inner, 0.0)));
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

// An outline as a fill, so wide strokes go through the banded rasterizer as well.
void strokeShape(QPainter& painter, const QPainterPath& path, double width, const QColor& color) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setCapStyle(Qt::FlatCap);
    fillShape(painter, stroker.createStroke(path), color, color.alpha() == 255);
}

// A colour as it looks under a black line of `opacity`.
QColor darkened(const QColor& color, double opacity) {
    return QColor::fromRgbF(float(color.redF() * (1 - opacity)), float(color.greenF() * (1 - opacity)),
                            float(color.blueF() * (1 - opacity)), color.alphaF());
}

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

// Colour `over` composed on the opaque `under`.
QColor composedOver(const QColor& over, const QColor& under) {
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)),
                            float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)), 1.0f);
}

QColor underWhite(const QColor& color, double alpha);

// The text colour of a coloured rectangle's label, chosen against the fill as drawn: its
// colour on the window's background, lightened by the sheen at the top and by the hover or
// selection highlight when it has one.
QColor treemapLabelColorFor(const MapSegment& segment, const MapScene& scene) {
    const MapStyle& style = *scene.style;
    QColor darkest = composedOver(baseColor(segment), scene.palette.windowBackground);
    if (isHovered(segment, scene.marks.highlightedID) || isSelected(segment, scene.marks.selectionID))
        darkest = underWhite(darkest, style.selectionFillOpacity);
    const QColor lightest = underWhite(darkest, style.segmentGradientDepth * 0.26);
    return treemapLabelColor(lightest, darkest);
}

void drawTreemapLabel(QPainter& painter, const MapSegment& segment, const MapScene& scene) {
    // Most rectangles of a large folder are too small for any label: leave them before
    // their texts are made.
    if (!segment.rect || segment.rect->width() < 22 || segment.rect->height() < 13)
        return;
    const std::optional<PlacedTreemapLabel> label = placeTreemapLabel(segment, segmentLabel(segment));
    if (!label)
        return;
    const QColor onFill = label->usesLabelColors ? QColor() : treemapLabelColorFor(segment, scene);
    const bool isWhite = !label->usesLabelColors && onFill == QColor(Qt::white);
    const QColor primary = label->usesLabelColors ? scene.palette.label : onFill;
    const QColor secondary = label->usesLabelColors ? scene.palette.secondaryLabel : withAlpha(onFill, 0.75);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipRect(label->clip, Qt::IntersectClip);
    if (isWhite) {
        // White text keeps a faint shadow, which lifts it off the sheen at the top.
        const QPointF drop(0, 0.75);
        painter.setPen(withAlpha(Qt::black, 0.3));
        drawTextTopLeft(painter, scene.fonts->label, label->nameTop + drop, label->name);
        if (label->size)
            drawTextTopLeft(painter, scene.fonts->labelSize, label->sizeTop + drop, *label->size);
    }
    painter.setPen(primary);
    drawTextTopLeft(painter, scene.fonts->label, label->nameTop, label->name);
    if (label->size) {
        painter.setPen(secondary);
        drawTextTopLeft(painter, scene.fonts->labelSize, label->sizeTop, *label->size);
    }
    painter.restore();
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

// White at `alpha` over an opaque colour, as an opaque colour.
QColor underWhite(const QColor& color, double alpha) {
    return QColor::fromRgbF(float(color.redF() + (1 - color.redF()) * alpha),
                            float(color.greenF() + (1 - color.greenF()) * alpha),
                            float(color.blueF() + (1 - color.blueF()) * alpha), 1.0f);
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

// The bounding box of an arc between two radii, for skipping what a tile cannot show.
QRectF sunburstBounds(QPointF center, double inner, double outer, double start, double end) {
    double left = std::numeric_limits<double>::max();
    double top = left;
    double right = std::numeric_limits<double>::lowest();
    double bottom = right;
    auto include = [&](QPointF p) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };
    for (double radius : {inner, outer}) {
        include(polar(center, radius, start));
        include(polar(center, radius, end));
    }
    // The arc bulges out where it passes the axes.
    for (double axis = 0; axis < 4 * std::numbers::pi; axis += std::numbers::pi / 2) {
        if (axis > start && axis < end)
            include(polar(center, outer, axis));
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-2, -2, 2, 2);
}

// The separator drawn around every segment is a thin black line at low opacity. Over
// opaque colours it is drawn opaque in the darkened colour of what lies under it, in
// Source mode (the same pixels, blended without Qt's span pool); over translucent ones
// as black at the separator's opacity. `strength` counts the lines drawn on one spot.
void setSeparatorPen(QPainter& painter, const MapStyle& style, const QColor& under, double strength = 1) {
    const double darkness = 1 - std::pow(1 - style.separatorOpacity, strength);
    if (under.alpha() == 255) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setPen(
            QPen(darkened(under, darkness), style.separatorStrokeWidth, Qt::SolidLine, Qt::FlatCap));
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(
            QPen(withAlpha(Qt::black, darkness), style.separatorStrokeWidth, Qt::SolidLine, Qt::FlatCap));
    }
    painter.setBrush(Qt::NoBrush);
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

// Below this side a treemap rectangle's rounded corners cannot be seen, and it is
// drawn as a plain rectangle, which Qt fills several times faster.
constexpr double kTreemapPlainRectSide = 6;

void paintTreemapSegments(QPainter& painter, const MapScene& scene, const QRectF& visible) {
    const MapStyle& style = *scene.style;
    const double inset = style.separatorStrokeWidth / 2;
    const double sheen = style.segmentGradientDepth * 0.26;
    for (const MapSegment& segment : scene.segments) {
        if (!segment.rect || !visible.intersects(segment.rect->adjusted(-1, -1, 1, 1)))
            continue;
        const QRectF& r = *segment.rect;
        const QColor color = baseColor(segment);
        const bool opaque = color.alpha() == 255;
        const double shortSide = std::min(r.width(), r.height());
        const QRectF lineRect = r.adjusted(inset, inset, -inset, -inset);
        if (shortSide < kTreemapPlainRectSide) {
            painter.setCompositionMode(opaque ? QPainter::CompositionMode_Source
                                              : QPainter::CompositionMode_SourceOver);
            painter.fillRect(r, color);
            if (lineRect.width() > 0 && lineRect.height() > 0) {
                setSeparatorPen(painter, style, color);
                painter.drawRect(lineRect);
            }
        } else {
            const QPainterPath path = continuousRoundedRect(r, style.treemapCornerRadius);
            if (shortSide >= kTreemapSheenMinSide) {
                QLinearGradient gradient(QPointF(r.center().x(), r.top()),
                                         QPointF(r.center().x(), r.bottom()));
                if (opaque) {
                    // White over an opaque colour is an opaque colour: one fill does both.
                    gradient.setColorAt(0, underWhite(color, sheen));
                    gradient.setColorAt(0.85, color);
                    gradient.setColorAt(1, color);
                    fillShape(painter, path, gradient, true);
                } else {
                    fillShape(painter, path, color, false);
                    gradient.setColorAt(0, white(sheen));
                    gradient.setColorAt(0.85, white(0));
                    gradient.setColorAt(1, white(0));
                    fillShape(painter, path, gradient, false);
                }
            } else {
                fillShape(painter, path, color, opaque);
            }
            setSeparatorPen(painter, style, color);
            painter.drawPath(continuousRoundedRect(lineRect, style.treemapCornerRadius - inset));
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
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

// The area a highlighted segment's white fill and outline cover.
QRectF highlightBounds(const MapSegment& segment, QPointF center, const MapStyle& style) {
    const double margin = style.selectionStrokeWidth / 2 + 2;
    const QRectF shape = segment.rect ? *segment.rect
                                      : sunburstBounds(center, segment.innerRadius, segment.outerRadius,
                                                       segment.startAngle, segment.endAngle);
    return shape.adjusted(-margin, -margin, margin, margin);
}

void setUpPainter(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

} // namespace

MapPalette MapPalette::fromPalette(const QPalette& palette) {
    MapPalette map;
    map.windowBackground = palette.color(QPalette::Active, QPalette::Window);
    map.label = palette.color(QPalette::Active, QPalette::WindowText);
    map.secondaryLabel = withAlpha(map.label, 0.55);
    map.tertiaryLabel = withAlpha(map.label, 0.3);
    map.accent = palette.color(QPalette::Active, QPalette::Highlight);
    map.isDark = map.windowBackground.lightness() < 128;
    return map;
}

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
