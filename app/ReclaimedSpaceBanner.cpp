/*
 * Lays out a single row of icon, text, donation button and close button, and reports the clicks to
 * its owner. The two callbacks given at construction are its only way out: it neither opens the
 * page nor hides itself, so the owner must do both. The amount comes separately through
 * setBytes(), and the label is the only place the text is kept.
 */
#include "app/ReclaimedSpaceBanner.h"

#include "app/CleanupTexts.h"
#include "items/RowPresentation.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>

namespace qv {

namespace {

// A cup on its saucer, in orange, drawn here so the banner needs no icon theme.
QPixmap cupIcon(int size, qreal ratio) {
    // The pixmap is sized in device pixels but drawn in logical ones: size 18 at ratio 2 makes
    // 36×36 pixels, while the painter still works in 0 to 18.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor orange(0xff, 0x95, 0x00);
    p.setPen(Qt::NoPen);
    p.setBrush(orange);
    // Coordinates below are fractions of the size, so the shape scales: at 18 the rim lies at 0.30
    // × 18 = 5.4.
    const qreal s = size;
    QPainterPath cup;
    cup.moveTo(0.18 * s, 0.30 * s);
    cup.lineTo(0.70 * s, 0.30 * s);
    cup.quadTo(0.70 * s, 0.72 * s, 0.44 * s, 0.72 * s);
    cup.quadTo(0.18 * s, 0.72 * s, 0.18 * s, 0.30 * s);
    p.drawPath(cup);
    // The handle is stroked without a fill, which keeps its middle open; the pen and brush are
    // then swapped back for the solid saucer.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(orange, 0.07 * s));
    p.drawEllipse(QRectF(0.62 * s, 0.36 * s, 0.22 * s, 0.2 * s));
    p.setPen(Qt::NoPen);
    p.setBrush(orange);
    p.drawRoundedRect(QRectF(0.08 * s, 0.78 * s, 0.74 * s, 0.08 * s), 0.04 * s, 0.04 * s);
    return pixmap;
}

} // namespace

ReclaimedSpaceBanner::ReclaimedSpaceBanner(std::function<void()> onBuyMeACoffee,
                                           std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), onBuyMeACoffee_(std::move(onBuyMeACoffee)), onDismiss_(std::move(onDismiss)),
      text_(new QLabel(this)) {
    // A plain child widget shows its parent's background unless it fills its own; the role below
    // has no visible effect without this.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(10);

    auto* icon = new QLabel(this);
    icon->setPixmap(cupIcon(18, devicePixelRatioF()));
    layout->addWidget(icon);

    text_->setObjectName(QStringLiteral("text"));
    text_->setTextFormat(Qt::PlainText);
    layout->addWidget(text_);

    auto* coffee =
        new QPushButton(QCoreApplication::translate("ReclaimedSpaceBanner", "Buy Me a Coffee\u2026"), this);
    coffee->setObjectName(QStringLiteral("buyMeACoffee"));
    coffee->setAutoDefault(false);
    connect(coffee, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a missing callback makes the click do nothing.
        if (onBuyMeACoffee_)
            onBuyMeACoffee_();
    });
    layout->addWidget(coffee);
    // Takes the spare width, which keeps the close button at the right edge.
    layout->addStretch(1);

    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("dismiss"));
    close->setText(QStringLiteral("\u2715"));
    close->setAutoRaise(true);
    close->setToolTip(plainToolTip(QCoreApplication::translate("ReclaimedSpaceBanner", "Dismiss")));
    connect(close, &QToolButton::clicked, this, [this] {
        if (onDismiss_)
            onDismiss_();
    });
    layout->addWidget(close);
}

ReclaimedSpaceBanner::~ReclaimedSpaceBanner() = default;

// The label is empty until this is first called, so call it before showing the row.
void ReclaimedSpaceBanner::setBytes(int64_t bytes) {
    text_->setText(reclaimedBannerText(bytes));
}

QString ReclaimedSpaceBanner::text() const {
    return text_->text();
}

} // namespace qv
