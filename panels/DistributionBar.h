#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

namespace qv {

// A bar split into coloured segments by share, in order, 1 point apart and with rounded
// ends; every segment keeps at least a 1-point sliver, however small its share. A segment's
// tool tip names it.
class DistributionBar : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        double fraction = 0; // of the bar's width, within [0, 1]
        QColor color;
        QString toolTip;
    };

    explicit DistributionBar(QWidget* parent = nullptr);
    ~DistributionBar() override;

    void setSegments(std::vector<Segment> segments);
    const std::vector<Segment>& segments() const { return segments_; }
    // The segments' rectangles at the current width, in order.
    std::vector<QRectF> segmentRects() const;

    QSize sizeHint() const override { return {200, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<Segment> segments_;
};

} // namespace qv
