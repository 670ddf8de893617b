/*
 * Builds a row of checkable tool buttons in an exclusive group and keeps their symbols in step
 * with the palette. A segment's position is at once its group id and its index in `buttons_` and
 * `symbols_`, so the three must be filled together. A click leaves through segmentClicked, while
 * any change of the checked button, by click or by code, repaints the symbols.
 */
#include "app/SegmentedControl.h"

#include "items/RowPresentation.h"

#include <QButtonGroup>
#include <QEvent>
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
            // Active is used even when the window is in the background, so the chosen segment
            // keeps its full colour there.
            const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
            option.palette.setColor(QPalette::Button, palette().color(group, QPalette::Highlight));
            option.palette.setColor(QPalette::ButtonText, palette().color(group, QPalette::HighlightedText));
            // The style would otherwise draw the checked button as pressed in and shade the
            // highlight colour just set.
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
    group_->setExclusive(true);
    for (const Segment& segment : segments) {
        auto* button = new SegmentButton(this);
        button->setText(segment.title);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setToolButtonStyle(segment.symbol ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Reached by Tab only, so a click on a segment leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::TabFocus);
        if (!segment.toolTip.isEmpty())
            button->setToolTip(plainToolTip(segment.toolTip));
        // Taken before the push below, so the first segment gets 0, the next 1, and so on.
        const int index = int(buttons_.size());
        group_->addButton(button, index);
        layout->addWidget(button);
        buttons_.push_back(button);
        symbols_.push_back(segment.symbol);
    }
    // idClicked stays silent on setChecked, which is why setCurrentIndex causes no segmentClicked.
    // A click on the segment already chosen is still announced.
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::segmentClicked);
    // A switch toggles two buttons, the old one off and the new one on, so this runs twice and the
    // second pass sees the final state.
    connect(group_, &QButtonGroup::idToggled, this, [this] { paintSymbols(); });
    paintSymbols();
}

// The symbols take the colour of their segment's text, which differs for the chosen one
// and follows the palette.
void SegmentedControl::paintSymbols() {
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (!symbols_[i])
            continue;
        QAbstractButton* button = buttons_[i];
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        const QColor color =
            palette().color(group, button->isChecked() ? QPalette::HighlightedText : QPalette::ButtonText);
        button->setIcon(symbolIcon(*symbols_[i], color, kButtonSymbolSizes, devicePixelRatioF()));
    }
}

void SegmentedControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        paintSymbols();
}

SegmentedControl::~SegmentedControl() = default;

int SegmentedControl::currentIndex() const {
    // -1 until a segment has been chosen, as the constructor checks none.
    return group_->checkedId();
}

void SegmentedControl::setCurrentIndex(int index) {
    // An index out of range is ignored and the current segment stays; the exclusive group unchecks
    // the previous one.
    if (index >= 0 && index < count())
        buttons_[size_t(index)]->setChecked(true);
}

QAbstractButton* SegmentedControl::button(int index) const {
    return index >= 0 && index < count() ? buttons_[size_t(index)] : nullptr;
}

} // namespace qv
