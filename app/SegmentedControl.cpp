#include "app/SegmentedControl.h"

#include "app/PlainText.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace qv {

SegmentedControl::SegmentedControl(const std::vector<Segment>& segments, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    group_->setExclusive(true);
    for (const Segment& segment : segments) {
        auto* button = new QToolButton(this);
        button->setText(segment.title);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::TabFocus);
        if (!segment.toolTip.isEmpty())
            button->setToolTip(plainToolTip(segment.toolTip));
        const int index = int(buttons_.size());
        group_->addButton(button, index);
        layout->addWidget(button);
        buttons_.push_back(button);
    }
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::segmentClicked);
}

SegmentedControl::~SegmentedControl() = default;

int SegmentedControl::currentIndex() const {
    return group_->checkedId();
}

void SegmentedControl::setCurrentIndex(int index) {
    if (index >= 0 && index < count())
        buttons_[size_t(index)]->setChecked(true);
}

QAbstractButton* SegmentedControl::button(int index) const {
    return index >= 0 && index < count() ? buttons_[size_t(index)] : nullptr;
}

} // namespace qv
