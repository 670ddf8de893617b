/*
 * Paints a row of coloured shares and answers tool-tip requests over them. Painting and hit
 * testing both take their geometry from segmentRects(), which works it out afresh from segments_
 * and the current widget size, so a resize needs no extra bookkeeping. Rectangle i belongs to
 * segment i, and both callers rely on that to find its colour or text.
 */
#include "panels/DistributionBar.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>

namespace qv {

namespace {

constexpr double kGap = 1;
constexpr double kCornerRadius = 5;

} // namespace

DistributionBar::DistributionBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(14);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

DistributionBar::~DistributionBar() = default;

void DistributionBar::setSegments(std::vector<Segment> segments) {
    segments_ = std::move(segments);
    update();
}

std::vector<QRectF> DistributionBar::segmentRects() const {
    std::vector<QRectF> rects;
    double x = 0;
    for (const Segment& segment : segments_) {
        // The floor applies after scaling: at a width of 200, a fraction of 0.001 gives 0.2 and is
        // raised to 1. Gaps and floors come on top of the shares.
        const double w = std::max(1.0, std::clamp(segment.fraction, 0.0, 1.0) * width());
        rects.emplace_back(x, 0, w, height());
        x += w + kGap;
    }
    return rects;
}

void DistributionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    const std::vector<QRectF> rects = segmentRects();
    for (size_t i = 0; i < rects.size(); ++i) {
        // The colour's own gradient: a little lighter at the top.
        QLinearGradient gradient(rects[i].topLeft(), rects[i].bottomLeft());
        gradient.setColorAt(0, segments_[i].color.lighter(115));
        gradient.setColorAt(1, segments_[i].color);
        painter.fillRect(rects[i], gradient);
    }
}

bool DistributionBar::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::vector<QRectF> rects = segmentRects();
        for (size_t i = 0; i < rects.size(); ++i) {
            // Widening by the gap lets a pointer between two segments hit the left one.
            if (rects[i].adjusted(0, 0, kGap, 0).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), segments_[i].toolTip, this);
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace qv
