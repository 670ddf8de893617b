#pragma once

#include "app/WindowPresentation.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace qv {

class ContentViewModel;
class SegmentedControl;

// The row between the breadcrumb bar and the map: the smaller-objects threshold, the
// volume's free-space toggle (treemap at a volume's root) and the panel picker. The
// window's keyboard commands are bound by the window; the router lets the map's commands
// act only while this row is on screen.
class MapControlsRow : public QWidget {
    Q_OBJECT

public:
    // The slider's steps across the threshold's range.
    static constexpr int kSliderSteps = 1000;

    explicit MapControlsRow(ContentViewModel* model, QWidget* parent = nullptr);
    ~MapControlsRow() override;

private:
    void syncThreshold();
    void syncFreeSpaceToggle();

    ContentViewModel* model_;
    QSlider* threshold_;
    QLabel* thresholdText_;
    QPushButton* freeSpace_;
    SegmentedControl* panelPicker_;
};

} // namespace qv
