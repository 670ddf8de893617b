/*
 * Builds the small widgets, layouts and fonts that panels are assembled from. The factories create
 * their widgets under the parent they are given, so Qt's object tree owns the results. Secondary
 * text goes through one label class that recolours itself, and the other builders reuse that label
 * and the caption font. The information sheet is the exception in lifetime: it is replaced or
 * dismissed by hiding it and deleting it later.
 */
#include "panels/PanelWidgets.h"

#include "items/ItemInfoView.h"
#include "items/RowStyle.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace qv {

HeaderStrip::HeaderStrip(QWidget* parent) : QWidget(parent) {
    setFixedHeight(24);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFont(captionFont(font()));
}

// Installs the layout on the widget, which can hold only one; makeStatePages() calls this too, so
// use one or the other for a given widget.
QVBoxLayout* makeFlushColumn(QWidget* widget) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QStackedWidget* makeStatePages(QWidget* widget) {
    auto* pages = new QStackedWidget(widget);
    makeFlushColumn(widget)->addWidget(pages);
    return pages;
}

QFont captionFont(const QFont& base) {
    QFont font = base;
    // The floor keeps small fonts legible: 13 points give 11.05, while 8 would give 6.8 and is
    // raised to 7. A font set in pixels reports a point size of -1 and also ends at 7.
    font.setPointSizeF(std::max(7.0, base.pointSizeF() * 0.85));
    return font;
}

QFont caption2Font(const QFont& base) {
    QFont font = base;
    // 13 points give 10.14, while 8 would give 6.24 and is raised to 6.5.
    font.setPointSizeF(std::max(6.5, base.pointSizeF() * 0.78));
    font.setWeight(QFont::Medium);
    return font;
}

namespace {

class SecondaryLabel : public QLabel {
public:
    SecondaryLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        // Without this, QLabel would guess the format and could render text that looks like markup
        // as rich text.
        setTextFormat(Qt::PlainText);
        recolor();
    }

protected:
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
            // setPalette() in recolor() delivers a palette change back to this method, so without
            // the flag the two would call each other endlessly.
            if (!recoloring_)
                recolor();
        }
    }

private:
    void recolor() {
        recoloring_ = true;
        // The colour is derived from the parent's palette where there is one, since the label's
        // own text colour has already been replaced by an earlier call.
        QPalette p = palette();
        p.setColor(QPalette::WindowText,
                   secondaryTextColor(parentWidget() ? parentWidget()->palette() : p, QPalette::WindowText));
        setPalette(p);
        recoloring_ = false;
    }
    bool recoloring_ = false;
};

} // namespace

QLabel* secondaryLabel(const QString& text, QWidget* parent) {
    return new SecondaryLabel(text, parent);
}

QLabel* makeUpdatingLabel(QWidget* parent) {
    QLabel* label = secondaryLabel(QObject::tr("Updating…"), parent);
    label->setFont(captionFont(label->font()));
    // An explicit hide, so that showing the parent does not bring the label up with it.
    label->hide();
    return label;
}

namespace {

// A symbol drawn in the secondary colour of the current palette.
class SymbolView : public QWidget {
public:
    SymbolView(Symbol symbol, int size, QWidget* parent) : QWidget(parent), symbol_(symbol) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is looked up at each paint, so a new palette needs no handling of its own.
        paintSymbol(painter, symbol_, QRectF(rect()), secondaryTextColor(palette(), QPalette::WindowText));
    }

private:
    Symbol symbol_;
};

} // namespace

QWidget* makeEmptyState(Symbol symbol, const QString& text, QWidget* parent, QWidget* extra, int spacing) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(spacing);
    // Equal stretches here and at the end keep the contents vertically centred.
    layout->addStretch(1);
    layout->addWidget(new SymbolView(symbol, 32, page), 0, Qt::AlignHCenter);
    QLabel* label = secondaryLabel(text, page);
    label->setAlignment(Qt::AlignCenter);
    // The full width, so a long line wraps instead of being cut.
    label->setWordWrap(true);
    layout->addWidget(label);
    if (extra) {
        // The page takes over ownership of the extra widget.
        extra->setParent(page);
        layout->addSpacing(4);
        layout->addWidget(extra, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return page;
}

// A null `open` means there is no earlier sheet, or that it has already been destroyed.
QPointer<ItemInfoView> openItemInfo(const FileNodePtr& node, QWidget* parent, QPointer<ItemInfoView> open) {
    if (open) {
        open->hide();
        open->deleteLater();
    }
    // Done (and Escape, and the close button) call the dismiss action, which takes the sheet
    // down; it is made before the sheet, so it reaches the sheet through a holder.
    auto holder = std::make_shared<QPointer<ItemInfoView>>();
    auto* sheet = new ItemInfoView(
        node,
        [holder] {
            // The holder does not own the sheet and turns null once it is destroyed, so a late
            // dismissal does nothing. Deletion is deferred because this action can run from within
            // the sheet's own event handling.
            if (ItemInfoView* shown = *holder) {
                shown->hide();
                shown->deleteLater();
            }
        },
        parent);
    *holder = sheet;
    // The holder must be filled before the sheet opens, or its dismissal would find nothing to
    // close.
    sheet->open();
    return sheet;
}

} // namespace qv
