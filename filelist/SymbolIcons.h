#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace qv {

// The small line symbols the lists, the sheet and the preview draw. They are drawn here
// rather than taken from an icon theme: minimal desktops and the offscreen platform have
// no theme, and a row must never lose its lock or its cloud.
enum class Symbol {
    lock,           // a hidden row that may not go on the cleanup list
    cloud,          // outlined: a cloud item whose data is not on the disk
    cloudFill,      // filled: a downloaded cloud item
    link,           // data stored once for several names
    ellipsisCircle, // the smaller-objects summary
    eyeSlash,       // the hidden-items summary
    magnifyingGlass,
    eye,
    infoCircle,
    folder,
    doc,
};

// Draws `symbol` centred in `rect` (kept square) in `color`.
void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color);

// The symbol as an icon of `size` device-independent pixels, drawn for the given pixel ratio
// and, where the screens' ratios differ, for 1 and 2 as well.
QIcon symbolIcon(Symbol symbol, const QColor& color, int size = 16, qreal devicePixelRatio = 1);

} // namespace qv
