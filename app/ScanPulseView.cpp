/*
 * Paints a looping animation whose phase is read from the wall clock at each repaint, so no frame
 * counter is kept. Showing the widget starts a timer and hiding it stops the timer; each tick only
 * asks for a repaint, and paintEvent passes the size, the time and the window colour to drawPulse.
 * A late or merged tick therefore drops a frame but never slows the motion.
 */
#include "app/ScanPulseView.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace qv {

namespace {

// Seconds since 1 January 2001, the moment the pulse's phase counts from.
double secondsSinceReference() {
    constexpr double kReferenceEpochSeconds = 978307200.0;
    // Kept as a double: a float would move in steps of many seconds at this magnitude.
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kReferenceEpochSeconds;
}

// An arc from `from` to `to` (radians, growing clockwise on screen, as y grows downwards).
QPainterPath arcPath(QPointF centre, double radius, double from, double to) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    QPainterPath path;
    // QPainterPath counts angles the other way round, so both are negated.
    path.arcMoveTo(box, -from * kDegrees);
    // From 0 to pi/2 this starts at three o'clock and sweeps -90 degrees, ending at six o'clock.
    path.arcTo(box, -from * kDegrees, -(to - from) * kDegrees);
    return path;
}

} // namespace

ScanPulseView::ScanPulseView(QWidget* parent) : QWidget(parent) {
    setFixedSize(200, 200);
    setAccessibleName(QCoreApplication::translate("ScanProgressView", "Scanning"));
    frameTimer_.setInterval(16);
    connect(&frameTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

ScanPulseView::~ScanPulseView() = default;

void ScanPulseView::showEvent(QShowEvent* event) {
    frameTimer_.start();
    QWidget::showEvent(event);
}

void ScanPulseView::hideEvent(QHideEvent* event) {
    frameTimer_.stop();
    QWidget::hideEvent(event);
}

void ScanPulseView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawPulse(painter, size(), secondsSinceReference(), palette().color(QPalette::Window));
}

void ScanPulseView::drawPulse(QPainter& painter, QSizeF size, double t, const QColor& hubColour) {
    constexpr double kPi = std::numbers::pi;
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(size.width() / 2, size.height() / 2);
    const double unit = std::min(size.width(), size.height()) / 2;

    // Breathing: one cycle every pi seconds.
    const double p = 0.5 + 0.5 * std::sin(2 * t);
    // p runs from 0 to 1, so on the 200 pixel canvas (unit 100) the radius swings between 80 and
    // 85.
    const double haloRadius = 0.80 * unit + 0.05 * unit * p;
    QColor halo(Qt::white);
    halo.setAlphaF(float(0.04 + 0.08 * p));
    painter.setPen(QPen(halo, 9));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, haloRadius, haloRadius);

    // The ring turns once every 1 / 0.35 seconds; 28 segments, each leaving 12 % of its step.
    const double turns = 0.35 * t;
    // Only the fraction of a turn counts: t = 10 gives 3.5 turns, hence a rotation of pi.
    const double rotation = 2 * kPi * (turns - std::trunc(turns));
    constexpr int kSegments = 28;
    const double step = 2 * kPi / kSegments;
    for (int i = 0; i < kSegments; ++i) {
        const double from = rotation + i * step;
        QPen pen(QColor::fromHsvF(float(double(i) / kSegments), 0.85f, 0.95f), 0.22 * unit);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawPath(arcPath(centre, 0.55 * unit, from, from + 0.88 * step));
    }

    // With unit 100 the ring covers radii 44 to 66 and the hub ends at 40, which leaves a gap of
    // 4.
    const double hubRadius = 0.44 * unit - 4;
    painter.setPen(Qt::NoPen);
    painter.setBrush(hubColour);
    painter.drawEllipse(centre, hubRadius, hubRadius);
    QColor rim(Qt::white);
    rim.setAlphaF(0.15f);
    painter.setPen(QPen(rim, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, hubRadius, hubRadius);
}

} // namespace qv
