/*
 * Builds and paints a small floating card whose contents are replaced on each show call. Showing
 * always runs in the same order: clear() hides the card and deletes the old labels, new ones are
 * added to the one permanent layout, and only then is the card sized, shown and raised. Each label
 * remembers its tone, so a palette change can recolour an open card without rebuilding it.
 */
#include "map/MapInfoPanel.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kPadding = 12;
constexpr int kSpacing = 4;
constexpr int kRowSpacing = 6;
// Fixes the footnote's width and also serves as the budget from which a row works out the room for
// its name.
constexpr int kNoteWidth = 300;
constexpr double kCornerRadius = 8;
constexpr int kShadow = MapInfoPanel::kShadowMargin;

enum class Tone { primary, secondary, tertiary };

QFont fontOf(const QWidget* widget, int pixelSize, QFont::Weight weight = QFont::Normal) {
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Sizes and counts line up in columns: the interface faces have tabular digits by
// default, and Qt 6.4 cannot ask for them explicitly.
QFont withTabularDigits(QFont font) {
    return font;
}

// A line of the card in one of its tones: the text colour, fainter for the quieter
// lines. The tone is kept rather than the colour, so the card can apply it again when
// the palette changes (a switch between light and dark) while it is open.
class ToneLabel : public QLabel {
public:
    ToneLabel(const QString& text, QWidget* card, Tone tone) : QLabel(text, card), tone_(tone) {
        applyTone(card->palette().color(QPalette::WindowText));
    }

    // Expects the card's full-strength colour. The alpha is set rather than multiplied, so
    // applying a tone again does not fade the text further.
    void applyTone(QColor color) {
        if (tone_ == Tone::secondary)
            color.setAlphaF(0.55f);
        else if (tone_ == Tone::tertiary)
            color.setAlphaF(0.35f);
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, color);
        setPalette(pal);
    }

private:
    Tone tone_;
};

QLabel* makeLabel(QWidget* card, const QString& text, const QFont& font, Tone tone) {
    auto* label = new ToneLabel(text, card, tone);
    label->setFont(font);
    // File names can contain text that looks like markup; QLabel's automatic detection could
    // render it as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

MapInfoPanel::MapInfoPanel(QWidget* parent) : QWidget(parent) {
    // Leaves the corners and the shadow margin see-through, since paintEvent() fills only the
    // rounded shapes.
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    // 12 + 3 = 15 pixels on each side: the contents stay 12 inside the painted card, which itself
    // starts 3 inside the widget.
    layout->setContentsMargins(kPadding + kShadow, kPadding + kShadow, kPadding + kShadow,
                               kPadding + kShadow);
    layout->setSpacing(kSpacing);
    // Holds the widget at the layout's size hint, so the card follows its contents and cannot be
    // resized otherwise.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    hide();
}

void MapInfoPanel::clear() {
    // Hidden while it is rebuilt: labels added to a visible widget would only appear a
    // turn of the event loop later, and the card would be measured without them.
    hide();
    QLayout* root = layout();
    // takeAt() hands the item to the caller, and deleting an item does not delete its widget, so
    // both are deleted here.
    while (QLayoutItem* item = root->takeAt(0)) {
        // A row's labels are children of the card, not of the row's layout, so they would survive
        // the layout's deletion. One level of nesting is handled, which is as deep as
        // showHiddenItems() goes.
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* innerItem = inner->takeAt(0)) {
                delete innerItem->widget();
                delete innerItem;
            }
        }
        delete item->widget();
        delete item;
    }
}

void MapInfoPanel::showInaccessible(const InaccessiblePanelContent& content) {
    clear();
    auto* root = static_cast<QVBoxLayout*>(layout());
    root->addWidget(makeLabel(this, content.title, fontOf(this, 13, QFont::Bold), Tone::primary));
    root->addWidget(makeLabel(this, content.size, withTabularDigits(fontOf(this, 11)), Tone::primary));
    if (content.permissionsLine)
        root->addWidget(makeLabel(this, *content.permissionsLine, fontOf(this, 10), Tone::secondary));
    adjustSize();
    show();
    raise();
}

void MapInfoPanel::showHiddenItems(const HiddenItemsPanelContent& content) {
    clear();
    auto* root = static_cast<QVBoxLayout*>(layout());
    root->addWidget(makeLabel(this, content.title, fontOf(this, 13, QFont::Bold), Tone::primary));
    root->addWidget(makeLabel(this, content.summary, withTabularDigits(fontOf(this, 11)), Tone::primary));
    const QFont caption = fontOf(this, 10);
    const QFont captionDigits = withTabularDigits(caption);
    for (const HiddenItemsPanelContent::Row& row : content.rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(kRowSpacing);
        const int sizeWidth = QFontMetrics(captionDigits).horizontalAdvance(row.size);
        // A size text 50 pixels wide leaves 300 - 50 - 12 - 6 = 232 for the name. The floor of 40
        // keeps some of the name visible beside a very wide size.
        const int nameRoom = std::max(kNoteWidth - sizeWidth - 12 - kRowSpacing, 40);
        QLabel* name = makeLabel(this, QFontMetrics(caption).elidedText(row.name, Qt::ElideRight, nameRoom),
                                 caption, Tone::primary);
        name->setToolTip(row.name);
        line->addWidget(name);
        // The fixed gap is the least distance between name and size; the stretch after it pushes
        // the size to the right edge, so sizes line up across rows.
        line->addSpacing(12);
        line->addStretch(1);
        line->addWidget(makeLabel(this, row.size, captionDigits, Tone::secondary));
        root->addLayout(line);
    }
    if (content.moreLine)
        root->addWidget(makeLabel(this, *content.moreLine, caption, Tone::tertiary));
    if (content.cloudLine)
        root->addWidget(makeLabel(this, *content.cloudLine, caption, Tone::secondary));
    QLabel* note = makeLabel(this, content.footnote, caption, Tone::tertiary);
    // Wrapped text has no single natural width; fixing one lets the layout derive the height.
    note->setWordWrap(true);
    note->setFixedWidth(kNoteWidth);
    root->addWidget(note);
    adjustSize();
    show();
    raise();
}

void MapInfoPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(kShadow, kShadow, -kShadow, -kShadow);
    // A soft shadow: a few widening outlines of falling opacity below the card.
    for (int i = kShadow; i >= 1; --i) {
        // The shapes are filled, so they overlap and the shadow is darkest next to the card. Each
        // is shifted down by one: for i = 2 it reaches 1 above the card and 3 below.
        QPainterPath shadow;
        shadow.addRoundedRect(card.adjusted(-i, -i + 1, i, i + 1), kCornerRadius + i, kCornerRadius + i);
        painter.fillPath(shadow, QColor(0, 0, 0, 10));
    }
    QPainterPath path;
    path.addRoundedRect(card, kCornerRadius, kCornerRadius);
    QColor fill = palette().color(QPalette::Window);
    // Brightens the window colour so the card stands out from it, more strongly on a dark palette
    // than on a light one.
    fill = fill.lightness() < 128 ? fill.lighter(125) : fill.lighter(104);
    fill.setAlphaF(0.96f);
    painter.fillPath(path, fill);
    QColor rim = palette().color(QPalette::WindowText);
    rim.setAlphaF(0.12f);
    painter.setPen(QPen(rim, 0.75));
    painter.drawPath(path);
}

void MapInfoPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    const QColor text = palette().color(QPalette::WindowText);
    // Labels inside rows are found too, because every label is parented directly to the card.
    // ToneLabel has no Q_OBJECT macro, hence dynamic_cast rather than qobject_cast.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (auto* toned = dynamic_cast<ToneLabel*>(label))
            toned->applyTone(text);
}

// An ignored mouse event would travel on to the parent widget; accepting it in all three handlers
// ends it at the card.
void MapInfoPanel::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void MapInfoPanel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void MapInfoPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}

void MapInfoPanel::enterEvent(QEnterEvent*) {
    if (onPointerEntered)
        onPointerEntered();
}

} // namespace qv
