#pragma once

#include "items/Symbols.h"

#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;

namespace qv {

// A row of joined, exclusive buttons: the view picker and the panel picker. The host sets
// the current segment without a signal back; a click by the user is announced.
class SegmentedControl : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QString title;
        QString toolTip;
        // Drawn beside the title, in the button's text colour.
        std::optional<Symbol> symbol;
    };

    explicit SegmentedControl(const std::vector<Segment>& segments, QWidget* parent = nullptr);
    ~SegmentedControl() override;

    int currentIndex() const;
    void setCurrentIndex(int index);
    QAbstractButton* button(int index) const;
    int count() const { return int(buttons_.size()); }

Q_SIGNALS:
    void segmentClicked(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbols();

    std::vector<std::optional<Symbol>> symbols_;
    QButtonGroup* group_;
    std::vector<QAbstractButton*> buttons_;
};

} // namespace qv
