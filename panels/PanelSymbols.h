#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace qv {

// The line symbols of the panels that the rows' symbol set (filelist/SymbolIcons.h) does
// not hold: the categories' symbols and the System Junk panel's. Drawn here rather than
// taken from an icon theme, which minimal desktops lack.
enum class PanelSymbol {
    sparkles,
    checkmarkCircle,
    grid2x2,
    chevronUp,
    chevronDown,
    appBadge,
    photo,
    film,
    musicNote,
    docText,
    shippingBox,
    hammer,
    gearshape2,
    questionFolder,
};

// Draws `symbol` centred in `rect` (kept square) in `color`.
void paintPanelSymbol(QPainter& painter, PanelSymbol symbol, const QRectF& rect, const QColor& color);

// The symbol as an icon of `size` device-independent pixels.
QIcon panelSymbolIcon(PanelSymbol symbol, const QColor& color, int size = 16);

} // namespace qv
