/*
 * Implements the gallery's clickable tiles and the ring that shows how full a volume is. The
 * shared base handles hover, focus, clicks and keys, paints the rounded background and leaves the
 * rest to paintContent, which the card and the chip each fill in. A changed source goes through
 * setSource, which has the subclass refresh its tooltip and accessible name and then schedules a
 * repaint; text and ring are worked out from the source anew at each paint. Measuring and painting
 * take their fonts from the same function, so centred text matches the height computed for it.
 */
#include "shell/GalleryCards.h"

#include "items/SizeText.h"
#include "items/Symbols.h"
#include "shell/GalleryContent.h"
#include "shell/ShellStyle.h"
#include "shell/SourceIcons.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {

namespace {

constexpr double kHoverOpacity = 0.9;

constexpr int kCardPadding = 20;
constexpr int kCardSpacing = 20;
constexpr int kRingSide = 92;
constexpr double kRingStroke = 13;
constexpr int kCardLineSpacing = 5;

constexpr int kChipPaddingX = 10;
constexpr int kChipPaddingY = 7;
constexpr int kChipIconSize = 20;
constexpr int kChipSpacing = 8;
constexpr int kChipLineSpacing = 1;

QFont cardLineFont(const QFont& base, GalleryLine::Role role) {
    switch (role) {
    case GalleryLine::Role::name:
        return textFont(base, TextStyle::title3, QFont::DemiBold);
    case GalleryLine::Role::freeOfTotal:
        return textFont(base, TextStyle::callout);
    case GalleryLine::Role::chipName:
        return base;
    case GalleryLine::Role::size:
        return textFont(base, TextStyle::caption2);
    case GalleryLine::Role::percentFull:
    case GalleryLine::Role::indexed:
        break;
    }
    return textFont(base, TextStyle::caption);
}

// Only a percentage line looks at the tone: red when critical, orange on a warning, and otherwise
// the same tertiary colour as the indexed and size lines.
QColor cardLineColor(const QPalette& palette, const GalleryLine& line) {
    switch (line.role) {
    case GalleryLine::Role::name:
    case GalleryLine::Role::chipName:
        return toneColor(palette, Tone::primary);
    case GalleryLine::Role::freeOfTotal:
        return toneColor(palette, Tone::secondary);
    case GalleryLine::Role::percentFull:
        if (line.tone == VolumeUsage::Tone::critical)
            return accentColor(palette, Accent::red);
        if (line.tone == VolumeUsage::Tone::warning)
            return accentColor(palette, Accent::orange);
        break;
    case GalleryLine::Role::indexed:
    case GalleryLine::Role::size:
        break;
    }
    return toneColor(palette, Tone::tertiary);
}

// Draws the lines one under the other from `top`, each cut to `width`.
void paintLines(QPainter& painter, const std::vector<GalleryLine>& lines, const QFont& base,
                const QPalette& palette, int left, int top, int width, int spacing) {
    int y = top;
    for (const GalleryLine& line : lines) {
        const QFont font = cardLineFont(base, line.role);
        const int height = QFontMetrics(font).height();
        drawElidedLine(painter, QRect(left, y, width, height), line.text, font, cardLineColor(palette, line));
        y += height + spacing;
    }
}

// Spacing counts only between lines: heights 20, 16 and 14 with spacing 5 give 60, and an empty
// list gives 0.
int linesHeight(const std::vector<GalleryLine>& lines, const QFont& base, int spacing) {
    int height = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        height += QFontMetrics(cardLineFont(base, lines[i].role)).height() + (i ? spacing : 0);
    return height;
}

// Tallest a card's texts get: all four lines.
int fullCardTextHeight(const QFont& base) {
    using Role = GalleryLine::Role;
    return linesHeight({{Role::name}, {Role::freeOfTotal}, {Role::percentFull}, {Role::indexed}}, base,
                       kCardLineSpacing);
}

} // namespace

GalleryTile::GalleryTile(const ScanSource& source, std::function<void()> onSelect, double cornerRadius,
                         double restOpacity, QWidget* parent)
    : QWidget(parent), source_(source), onSelect_(std::move(onSelect)), cornerRadius_(cornerRadius),
      restOpacity_(restOpacity) {
    setAttribute(Qt::WA_Hover);
    // Tab reaches a tile but a click doesn't focus it, so a mouse click alone brings up no focus
    // outline.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

GalleryTile::~GalleryTile() = default;

void GalleryTile::setSource(const ScanSource& source) {
    // An unchanged source costs no repaint, which matters because a sync calls this for every tile
    // that stays.
    if (source == source_)
        return;
    source_ = source;
    sourceChanged();
    update();
}

void GalleryTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(quaternaryFill(palette(), hovering_ ? kHoverOpacity : restOpacity_));
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, cornerRadius_, cornerRadius_);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // A pen 2 wide reaches 1 to each side of its path, so the extra inset of 1 puts the
        // outline's outer edge on the background's edge. The radius shrinks by 1 to keep the
        // corners parallel: 13 on a card with radius 14.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), cornerRadius_ - 1, cornerRadius_ - 1);
    }
    paintContent(painter);
}

void GalleryTile::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    update();
}

void GalleryTile::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    pressed_ = false;
    update();
}

void GalleryTile::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    event->accept();
}

void GalleryTile::mouseReleaseEvent(QMouseEvent* event) {
    // The click is decided before pressed_ is cleared and carried out last, since activate() may
    // end with this tile deleted. A left release counts only after a press on the tile and inside
    // its bounds, so letting go elsewhere cancels.
    const bool clicked =
        event->button() == Qt::LeftButton && pressed_ && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        pressed_ = false;
    event->accept();
    if (clicked)
        activate();
}

void GalleryTile::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        activate();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void GalleryTile::activate() {
    // The selection makes the host swap the gallery out, maybe deleting this tile right
    // away: the action runs from a copy and nothing of the tile is touched afterwards.
    if (std::function<void()> select = onSelect_)
        select();
}

VolumeCard::VolumeCard(const ScanSource& source, std::function<void()> onSelect, QWidget* parent)
    : GalleryTile(source, std::move(onSelect), 14, 0.55, parent) {
    // The base constructor can't do this: while it runs, virtual calls don't reach the subclass,
    // and setSource skips a source equal to the one already stored.
    sourceChanged();
}

void VolumeCard::sourceChanged() {
    setToolTip(QCoreApplication::translate("DriveGalleryView", "Scan %1").arg(source().displayName));
    setAccessibleName(source().displayName);
}

// The height is reckoned for all four lines even if the source has fewer, so a card stays equally
// tall when a line comes or goes. The ring sets a floor of 92 + 2 * 20 = 132.
QSize VolumeCard::sizeHint() const {
    const int height = std::max(kRingSide, fullCardTextHeight(font())) + 2 * kCardPadding;
    return {480, height};
}

// Padding, ring and gap take 152, and 80 more are left for text, 232 in all.
QSize VolumeCard::minimumSizeHint() const {
    return {kCardPadding * 2 + kRingSide + kCardSpacing + 80, sizeHint().height()};
}

QRectF VolumeCard::ringFrame() const {
    return QRectF(kCardPadding, (height() - kRingSide) / 2.0, kRingSide, kRingSide);
}

void VolumeCard::paintContent(QPainter& painter) {
    paintUsageRing(painter, ringFrame(), volumeUsage(source()),
                   source().kind == ScanSourceKind::networkVolume, palette());
    const std::vector<GalleryLine> lines = volumeCardLines(source());
    // Text starts at 20 + 92 + 20 = 132, so a card 480 wide gives it 328. The clamp keeps the
    // width from going negative on a very narrow card.
    const int left = kCardPadding + kRingSide + kCardSpacing;
    const int width = std::max(0, this->width() - left - kCardPadding);
    const int top = (height() - linesHeight(lines, font(), kCardLineSpacing)) / 2;
    paintLines(painter, lines, font(), palette(), left, top, width, kCardLineSpacing);
}

FavoriteChip::FavoriteChip(const ScanSource& source, std::function<void()> onSelect, QWidget* parent)
    : GalleryTile(source, std::move(onSelect), 9, 0.45, parent) {
    sourceChanged();
}

void FavoriteChip::sourceChanged() {
    setToolTip(
        QCoreApplication::translate("DriveGalleryView", "Scan %1").arg(QString::fromUtf8(source().url)));
    setAccessibleName(source().displayName);
}

QSize FavoriteChip::sizeHint() const {
    // Room for both lines on every chip, so a size that arrives later doesn't move the grid.
    const int lines =
        linesHeight({{GalleryLine::Role::chipName}, {GalleryLine::Role::size}}, font(), kChipLineSpacing);
    return {280, std::max(kChipIconSize, lines) + 2 * kChipPaddingY};
}

QSize FavoriteChip::minimumSizeHint() const {
    return {kChipPaddingX * 2 + kChipIconSize + kChipSpacing + 60, sizeHint().height()};
}

void FavoriteChip::paintContent(QPainter& painter) {
    const QRect icon(kChipPaddingX, (height() - kChipIconSize) / 2, kChipIconSize, kChipIconSize);
    sourceIcon(source()).paint(&painter, icon, Qt::AlignCenter);
    const std::vector<GalleryLine> lines = favoriteChipLines(source());
    // QRect::right() is the last column inside the rectangle, hence the + 1: an icon at 10 that is
    // 20 wide has right() 29, and the text starts at 38.
    const int left = icon.right() + 1 + kChipSpacing;
    const int width = std::max(0, this->width() - left - kChipPaddingX);
    const int top = (height() - linesHeight(lines, font(), kChipLineSpacing)) / 2;
    paintLines(painter, lines, font(), palette(), left, top, width, kChipLineSpacing);
}

// The track is drawn in full first and the used part over it; with no usage figure or a fraction
// of zero only the track shows. Half the 13-wide stroke, 6.5, lies outside the frame, which the
// card's padding of 20 has room for.
void paintUsageRing(QPainter& painter, const QRectF& frame, const std::optional<VolumeUsage>& usage,
                    bool isNetwork, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The stroke is centred on the frame's circle, half of it outside the frame.
    QColor track = QColor::fromHsvF(0.58f, 0.0f, 0.5f);
    track.setAlphaF(0.35f);
    painter.setPen(QPen(track, kRingStroke, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawEllipse(frame);

    if (usage && usage->fraction > 0) {
        QBrush brush;
        if (usage->tone == VolumeUsage::Tone::critical) {
            brush = accentColor(palette, Accent::red);
        } else if (usage->tone == VolumeUsage::Tone::warning) {
            brush = accentColor(palette, Accent::orange);
        } else {
            const RingGradient ring = ringGradient(usage->fraction);
            QConicalGradient gradient(frame.center(), ring.startAngle);
            gradient.setStops(ring.stops);
            brush = gradient;
        }
        painter.setPen(QPen(brush, kRingStroke, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        // Qt's angles run counter-clockwise from 3 o'clock in sixteenths of a degree.
        const int span = -int(std::lround(usage->fraction * 360 * 16));
        painter.drawArc(frame, 90 * 16, span);
    }

    // A 28 by 28 box about the centre stays well inside the ring's opening, which is 79 across.
    paintSymbol(painter, isNetwork ? Symbol::network : Symbol::internalDrive,
                QRectF(frame.center() - QPointF(14, 14), QSizeF(28, 28)),
                toneColor(palette, Tone::secondary));
    painter.restore();
}

} // namespace qv
