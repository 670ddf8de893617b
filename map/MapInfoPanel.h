#pragma once

#include "map/MapPanels.h"

#include <QWidget>

#include <functional>

namespace qv {

// A small card drawn over the top of the map: the inaccessible-space or the
// hidden-items information. It takes the clicks that land on it, so they never reach
// the segments underneath.
class MapInfoPanel : public QWidget {
    Q_OBJECT

public:
    explicit MapInfoPanel(QWidget* parent = nullptr);

    // Room around the card for its shadow; the card itself starts this far inside.
    static constexpr int kShadowMargin = 3;

    void showInaccessible(const InaccessiblePanelContent& content);
    void showHiddenItems(const HiddenItemsPanelContent& content);

    // Called when the pointer moves onto the card (it leaves the map's segments).
    std::function<void()> onPointerEntered;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    void clear();
};

} // namespace qv
