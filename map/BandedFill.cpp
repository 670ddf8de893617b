#include "map/BandedFill.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// One Sutherland-Hodgman step: keeps the part of `polygon` on the side of y = limit
// that `keepAbove` names (y >= limit when true). Winding numbers inside the kept half
// are those of the whole polygon, so self-touching outlines (a ring's path with its
// bridge) stay right.
QPolygonF clipHalf(const QPolygonF& polygon, double limit, bool keepAbove) {
    QPolygonF out;
    const qsizetype n = polygon.size();
    if (n == 0)
        return out;
    out.reserve(n + 4);
    auto inside = [&](const QPointF& p) { return keepAbove ? p.y() >= limit : p.y() <= limit; };
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % n];
        const bool aInside = inside(a);
        if (aInside)
            out.append(a);
        if (aInside != inside(b)) {
            const double t = (limit - a.y()) / (b.y() - a.y());
            out.append(QPointF(a.x() + t * (b.x() - a.x()), limit));
        }
    }
    return out;
}

struct Piece {
    QPolygonF polygon;
    double top = 0;
    double bottom = 0;
};

} // namespace

QPolygonF clipToBand(const QPolygonF& polygon, double top, double bottom) {
    return clipHalf(clipHalf(polygon, top, true), bottom, false);
}

void fillBanded(QPainter& painter, const QPainterPath& path, const QBrush& brush) {
    if (path.isEmpty() || brush.style() == Qt::NoBrush)
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The bands are drawn with a world transform that undoes the pixel ratio, so shapes are
    // taken into the coordinates that transform expects. Going through the painter's own
    // device transforms, rather than assuming device pixels, keeps any offset the painter
    // adds by itself (a widget painted inside its window) applied once, not twice.
    const QTransform world = painter.worldTransform();
    const QTransform toDevice = painter.deviceTransform();
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    const QTransform bandToDevice = painter.deviceTransform();
    painter.restore();
    const QTransform toBand = toDevice * bandToDevice.inverted();
    const Qt::FillRule rule = path.fillRule();

    // One polygon per subpath, in device pixels. All of a band's pieces are filled in
    // one call, so many small shapes of one colour cost one rasterization per band.
    // Curves are flattened at a finer scale than Qt's default half pixel, which shows
    // as a wobble along gentle curves, and brought back to device pixels.
    constexpr double kFlatteningScale = 4;
    std::vector<Piece> pieces;
    double top = 0;
    double bottom = 0;
    for (QPolygonF& polygon :
         path.toSubpathPolygons(toBand * QTransform::fromScale(kFlatteningScale, kFlatteningScale))) {
        if (polygon.size() < 3)
            continue;
        for (QPointF& point : polygon)
            point /= kFlatteningScale;
        const QRectF bounds = polygon.boundingRect();
        if (pieces.empty()) {
            top = bounds.top();
            bottom = bounds.bottom();
        } else {
            top = std::min(top, bounds.top());
            bottom = std::max(bottom, bounds.bottom());
        }
        pieces.push_back({std::move(polygon), bounds.top(), bounds.bottom()});
    }
    if (pieces.empty())
        return;
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.top < b.top; });

    painter.save();
    // Draw in device pixels: the world transform undoes the pixel ratio the painter
    // applies, and the brush's pattern or gradient is carried over to device pixels.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    QBrush deviceBrush = brush;
    if (brush.style() != Qt::SolidPattern)
        deviceBrush.setTransform(brush.transform() * world * QTransform::fromScale(ratio, ratio));
    painter.setPen(Qt::NoPen);
    painter.setBrush(deviceBrush);

    const double first = std::floor(top / kFillBandRows) * kFillBandRows;
    size_t next = 0;                // first piece not yet started
    std::vector<const Piece*> open; // pieces that reach into the current band
    for (double bandTop = first; bandTop < bottom; bandTop += kFillBandRows) {
        const double bandBottom = bandTop + kFillBandRows;
        while (next < pieces.size() && pieces[next].top < bandBottom)
            open.push_back(&pieces[next++]);
        open.erase(
            std::remove_if(open.begin(), open.end(), [&](const Piece* p) { return p->bottom <= bandTop; }),
            open.end());
        if (open.empty())
            continue;
        QPainterPath band;
        band.setFillRule(rule);
        int parts = 0;
        QPolygonF single;
        for (const Piece* piece : open) {
            QPolygonF part = piece->top >= bandTop && piece->bottom <= bandBottom
                                 ? piece->polygon
                                 : clipToBand(piece->polygon, bandTop, bandBottom);
            if (part.size() < 3)
                continue;
            if (parts++ == 0)
                single = part;
            band.addPolygon(part);
        }
        if (parts == 1)
            painter.drawPolygon(single, rule);
        else if (parts > 1)
            painter.drawPath(band);
    }
    painter.restore();
}

} // namespace qv
