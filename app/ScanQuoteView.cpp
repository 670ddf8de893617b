/*
 * Shows one quote at a time from a deck and changes it on a timer that runs only while the widget
 * is shown. Each tick moves the deck on, rewrites both labels and restarts the fade; a deck that
 * cannot move leaves them untouched. The constructor puts up the first quote without a fade.
 * Hiding keeps the place in the deck.
 */
#include "app/ScanQuoteView.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <random>

namespace qv {

namespace {

QuoteDeck makeDeck(std::vector<Quote> quotes, bool shuffle) {
    if (!shuffle)
        return QuoteDeck(std::move(quotes));
    // The generator is needed only for the one shuffle in the deck's constructor, so a temporary
    // is enough.
    return QuoteDeck(std::move(quotes), std::mt19937{std::random_device{}()});
}

} // namespace

// The shared list is copied into the parameter, so the shuffle does not reorder it for others.
ScanQuoteView::ScanQuoteView(QWidget* parent) : ScanQuoteView(Quote::all(), true, parent) {}

// Members are initialised in the order the header declares them: content_ has to come before the
// labels it is the parent of, and opacity_ before the animation that drives it.
ScanQuoteView::ScanQuoteView(std::vector<Quote> quotes, bool shuffle, QWidget* parent)
    : QWidget(parent), deck_(makeDeck(std::move(quotes), shuffle)), content_(new QWidget(this)),
      text_(new QLabel(content_)), attribution_(new QLabel(content_)),
      opacity_(new QGraphicsOpacityEffect(this)), fade_(new QPropertyAnimation(opacity_, "opacity", this)) {
    setFixedHeight(80);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content_, 0, Qt::AlignTop | Qt::AlignHCenter);
    outer->addStretch();
    content_->setFixedWidth(440);
    content_->setGraphicsEffect(opacity_);
    // The effect's default is slightly transparent, and the first quote gets no fade that would
    // bring it to full opacity.
    opacity_->setOpacity(1);

    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    for (QLabel* label : {text_, attribution_}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        label->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(label);
    }
    QFont quoteFont = font();
    quoteFont.setItalic(true);
    text_->setFont(quoteFont);
    QFont captionFont = font();
    captionFont.setPointSizeF(captionFont.pointSizeF() * 0.85);
    attribution_->setFont(captionFont);

    fade_->setDuration(800);
    fade_->setEasingCurve(QEasingCurve::InOutQuad);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);

    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &ScanQuoteView::advance);
    showCurrent();
}

ScanQuoteView::~ScanQuoteView() = default;

void ScanQuoteView::showEvent(QShowEvent* event) {
    // Starts a full interval each time; the part that had passed before hiding is not carried
    // over.
    timer_.start();
    QWidget::showEvent(event);
}

void ScanQuoteView::hideEvent(QHideEvent* event) {
    timer_.stop();
    QWidget::hideEvent(event);
}

void ScanQuoteView::advance() {
    if (!deck_.advance())
        return;
    showCurrent();
    // start() does nothing on a running animation, so a change in the middle of a fade needs the
    // stop to begin again from 0.
    fade_->stop();
    fade_->start();
}

void ScanQuoteView::showCurrent() {
    const Quote* quote = deck_.current();
    // An empty deck has no current quote; its labels are hidden and the pointer is not used.
    content_->setVisible(quote != nullptr);
    if (!quote)
        return;
    text_->setText(QStringLiteral("\u201C") + quote->text + QStringLiteral("\u201D"));
    attribution_->setText(QStringLiteral("\u2014 ") + quote->attribution);
}

} // namespace qv
