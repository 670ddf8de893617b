/*
 * Builds one checkable button for each segment and joins them in an exclusive group whose ids are
 * the positions in buttons_. That shared numbering lets the group's checked id serve as the
 * current index and its click signal go out unchanged. No segment is chosen at first, so the host
 * sets one after construction.
 */
#include "app/SegmentedControl.h"

#include "filelist/RowPresentation.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace qv {

namespace {

// A segment that shows it is the chosen one in the selection colour: Fusion's pressed look
// alone reads as the unchosen one under a dark palette.
class SegmentButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        if (isChecked()) {
            // An enabled control uses the active colours even in an inactive window, so the chosen
            // segment does not fade when the window loses focus.
            const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
            option.palette.setColor(QPalette::Button, palette().color(group, QPalette::Highlight));
            option.palette.setColor(QPalette::ButtonText, palette().color(group, QPalette::HighlightedText));
            // With these flags set, the style would draw its pressed look over the highlight
            // colour. Only the option for this paint changes; the button stays checked.
            option.state &= ~QStyle::State_Sunken;
            option.state &= ~QStyle::State_On;
            option.state |= QStyle::State_Raised;
        }
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

} // namespace

SegmentedControl::SegmentedControl(const std::vector<Segment>& segments, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Checking one button unchecks the others, and a click on the checked one does not uncheck it.
    group_->setExclusive(true);
    for (const Segment& segment : segments) {
        auto* button = new SegmentButton(this);
        button->setText(segment.title);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The segments can be reached with Tab, but a mouse click leaves the focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        if (!segment.toolTip.isEmpty())
            button->setToolTip(plainToolTip(segment.toolTip));
        // Read before the push_back below, so the id equals the slot the button is about to take,
        // starting at 0.
        const int index = int(buttons_.size());
        group_->addButton(button, index);
        layout->addWidget(button);
        buttons_.push_back(button);
    }
    // idClicked follows clicks and not setChecked, which keeps setCurrentIndex silent. A click on
    // the segment already chosen is announced too.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::segmentClicked);
}

SegmentedControl::~SegmentedControl() = default;

int SegmentedControl::currentIndex() const {
    // -1 while no segment is checked.
    return group_->checkedId();
}

void SegmentedControl::setCurrentIndex(int index) {
    // An index out of range is ignored and the present choice stays.
    if (index >= 0 && index < count())
        buttons_[size_t(index)]->setChecked(true);
}

QAbstractButton* SegmentedControl::button(int index) const {
    return index >= 0 && index < count() ? buttons_[size_t(index)] : nullptr;
}

} // namespace qv
