#pragma once

#include "app/Quote.h"

#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

namespace qv {

// The rotating quote under the scan progress: a fresh shuffle of the quotes for each new
// view, the next one every 30 seconds with a short fade. An empty deck leaves the area
// empty at its full height, so the layout above does not move.
class ScanQuoteView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 30'000;

    explicit ScanQuoteView(QWidget* parent = nullptr);
    // Over given quotes, in the order given when `shuffle` is false.
    ScanQuoteView(std::vector<Quote> quotes, bool shuffle, QWidget* parent = nullptr);
    ~ScanQuoteView() override;

    const QuoteDeck& deck() const { return deck_; }
    // The timer's tick: the next quote.
    void advance();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showCurrent();

    QuoteDeck deck_;
    QTimer timer_;
    QWidget* content_;
    QLabel* text_;
    QLabel* attribution_;
    QGraphicsOpacityEffect* opacity_;
    QPropertyAnimation* fade_;
};

} // namespace qv
