/*
 * Lays out the threshold slider, the free space button and the panel picker, and ties each to
 * state held elsewhere: the settings, the map and the content model. A user's change is written
 * there, and the change signal coming back updates the control, so changes made in other places
 * show here too. The two sync methods block the control's own signals while they set it, which
 * keeps an update from being written back as if the user had made it.
 */
#include "app/MapControlsRow.h"

#include "app/ContentViewModel.h"
#include "app/SegmentedControl.h"
#include "items/RowPresentation.h"
#include "map/QuorvaViewModel.h"
#include "model/SettingsStore.h"
#include "shell/SettingsControls.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace qv {

MapControlsRow::MapControlsRow(ContentViewModel* model, QWidget* parent)
    : QWidget(parent), model_(model), threshold_(new QSlider(Qt::Horizontal, this)),
      thresholdText_(new QLabel(this)),
      freeSpace_(new QPushButton(QCoreApplication::translate("ContentView", "Show Free Space"), this)) {
    setFixedHeight(36);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(0);

    auto* left = new QWidget(this);
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(12);
    auto* thresholdBox = new QWidget(left);
    auto* thresholdLayout = new QHBoxLayout(thresholdBox);
    thresholdLayout->setContentsMargins(0, 0, 0, 0);
    thresholdLayout->setSpacing(4);
    threshold_->setObjectName(QStringLiteral("threshold"));
    threshold_->setRange(0, kSliderSteps);
    threshold_->setFixedWidth(140);
    threshold_->setToolTip(plainToolTip(QCoreApplication::translate(
        "ContentView", "Smaller objects threshold \u2014 drag left to show more items "
                       "individually, right to group more into the "
                       "bucket")));
    thresholdText_->setObjectName(QStringLiteral("thresholdText"));
    thresholdText_->setForegroundRole(QPalette::PlaceholderText);
    QFont caption = thresholdText_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    thresholdText_->setFont(caption);
    // A fixed width keeps the slider in place while the text grows and shrinks with the value.
    thresholdText_->setFixedWidth(38);
    thresholdLayout->addWidget(threshold_);
    thresholdLayout->addWidget(thresholdText_);
    leftLayout->addWidget(thresholdBox);
    leftLayout->addStretch(1);
    freeSpace_->setObjectName(QStringLiteral("showFreeSpace"));
    freeSpace_->setCheckable(true);
    freeSpace_->setAutoDefault(false);
    leftLayout->addWidget(freeSpace_);

    std::vector<SegmentedControl::Segment> panels;
    // Segments follow kAllPanels. A click turns an index into a panel through that array, while
    // the way back casts the panel to int, so the array has to list the panels in the order of
    // their values.
    for (Panel panel : kAllPanels)
        panels.push_back({panelLabel(panel), {}, panelSymbol(panel)});
    panelPicker_ = new SegmentedControl(panels, this);
    panelPicker_->setObjectName(QStringLiteral("panelPicker"));
    // The design's 330 points, or what the titles with their symbols need.
    panelPicker_->setFixedWidth(std::max(330, panelPicker_->sizeHint().width()));

    // Left empty on purpose of layout: with the same stretch as the left part, it keeps the picker
    // in the middle of the row as long as both sides have room.
    auto* right = new QWidget(this);
    layout->addWidget(left, 1);
    layout->addSpacing(12);
    layout->addWidget(panelPicker_, 0);
    layout->addSpacing(12);
    layout->addWidget(right, 1);

    SettingsStore& settings = model_->settings();
    QuorvaViewModel& map = model_->map();
    // Maps the slider's steps linearly onto 0 to the maximum threshold, so the middle step stores
    // half the maximum. The text beside the slider is not set here; it follows when the settings
    // report the change.
    connect(threshold_, &QSlider::valueChanged, this, [this](int value) {
        model_->settings().setSmallerObjectsThresholdPercent(SettingsStore::kMaxSmallerObjectsThreshold *
                                                             value / kSliderSteps);
    });
    connect(&settings, &SettingsStore::smallerObjectsThresholdPercentChanged, this,
            &MapControlsRow::syncThreshold);
    connect(freeSpace_, &QPushButton::toggled, this, [this](bool on) { model_->map().setShowFreeSpace(on); });
    // These are the signals for what syncFreeSpaceToggle reads; a new condition there needs its
    // signal in this list.
    for (auto signal : {&QuorvaViewModel::showFreeSpaceChanged, &QuorvaViewModel::visualizationModeChanged,
                        &QuorvaViewModel::focusedNodeChanged, &QuorvaViewModel::rootNodeChanged,
                        &QuorvaViewModel::isVolumeRootedSourceChanged})
        connect(&map, signal, this, &MapControlsRow::syncFreeSpaceToggle);
    connect(panelPicker_, &SegmentedControl::segmentClicked, this,
            [this](int index) { model_->setActivePanel(kAllPanels[size_t(index)]); });
    connect(model_, &ContentViewModel::activePanelChanged, this,
            [this] { panelPicker_->setCurrentIndex(int(model_->activePanel())); });

    // Signals tell of later changes only, so the first state is set by hand.
    panelPicker_->setCurrentIndex(int(model_->activePanel()));
    syncThreshold();
    syncFreeSpaceToggle();
}

MapControlsRow::~MapControlsRow() = default;

// The reverse of the slider's mapping: half the maximum puts the slider at half its steps.
void MapControlsRow::syncThreshold() {
    const double fraction = model_->settings().smallerObjectsThresholdPercent();
    // A stored threshold may lie between two steps. Without the blocker, moving the slider to the
    // nearest step would emit valueChanged and overwrite the stored value with the rounded one.
    const QSignalBlocker blocker(threshold_);
    // Rounding matters because the division may come out just under a whole step; cutting it off
    // would put the slider one step too low.
    threshold_->setValue(
        int(std::lround(fraction / SettingsStore::kMaxSmallerObjectsThreshold * kSliderSteps)));
    thresholdText_->setText(thresholdPercentText(fraction));
}

void MapControlsRow::syncFreeSpaceToggle() {
    const QuorvaViewModel& map = model_->map();
    // The button is offered only for a treemap that shows the root of a volume; drilling into a
    // folder hides it. The root is tested first, since a missing root and a missing focus would
    // compare as equal.
    const bool offered = map.visualizationMode() == QuorvaViewModel::VisualizationMode::treemap &&
                         map.rootNode() && map.focusedNode() == map.rootNode() && map.isVolumeRootedSource();
    freeSpace_->setVisible(offered);
    // toggled is also emitted for changes made by code, so this keeps the map's own value from
    // being sent back to it. The state is set even while the button is hidden, so it is right when
    // the button returns.
    const QSignalBlocker blocker(freeSpace_);
    freeSpace_->setChecked(map.showFreeSpace());
}

} // namespace qv
