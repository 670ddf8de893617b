#pragma once

#include <QTimer>
#include <QWidget>

class QPainter;

namespace qv {

// The animated pulse of the scan progress view: a breathing halo around a turning ring of
// colours. It shows that work goes on, not how much is done. Animates only while shown.
class ScanPulseView : public QWidget {
    Q_OBJECT

public:
    explicit ScanPulseView(QWidget* parent = nullptr);
    ~ScanPulseView() override;

    // One frame for the canvas size at time `t` (seconds); the picture depends on nothing
    // else but the palette's window colour, which fills the hub.
    static void drawPulse(QPainter& painter, QSizeF size, double t, const QColor& hubColour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer frameTimer_;
};

} // namespace qv
