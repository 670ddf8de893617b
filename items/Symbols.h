#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

#include <functional>
#include <span>

class QPainter;

namespace qv {

// The small monochrome symbols the views draw: the rows', the panels' and the shell's. They
// are drawn here rather than taken from an icon theme: minimal desktops and the offscreen
// platform have no theme, a row must never lose its lock or its cloud, and a symbol must
// look the same on every desktop and take any colour.
enum class Symbol {
    // Line symbols, stroked on a 16 x 16 grid.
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
    sparkles, // three plump stars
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
    chartPie,    // the sunburst view
    squareSplit, // the treemap view: a square split into rectangles

    // Solid shapes, filled in a box of 0…1 on both axes.
    plus,
    warningTriangle,
    internalDrive,
    network,
    sparklesSlim, // three stars with thinner points than `sparkles`
    cupAndSaucer,
    lockShield,
    arrowDownApp,
    checkmarkCircleFill, // a disc with the check cut out of it
    circledOne,
    circledTwo,
    circledThree,
};

// Draws `symbol` centred in `rect` (kept square) in `color`.
void paintSymbol(QPainter& painter, Symbol symbol, const QRectF& rect, const QColor& color);

// The symbol drawn at `size` device-independent pixels for the given pixel ratio.
QPixmap symbolPixmap(Symbol symbol, int size, const QColor& color, qreal devicePixelRatio = 1);

// The sizes a button's icon is drawn at, so that it stays sharp whatever icon size the
// style gives the button.
inline constexpr int kButtonSymbolSizes[] = {16, 20, 24, 32, 48};

// The symbol as an icon drawn at each of `sizes` device-independent pixels, for the given
// pixel ratio and, where the screens' ratios differ, for 1 and 2 as well.
QIcon symbolIcon(Symbol symbol, const QColor& color, std::span<const int> sizes, qreal devicePixelRatio = 1);

// The same at one size.
QIcon symbolIcon(Symbol symbol, const QColor& color, int size = 16, qreal devicePixelRatio = 1);

// The pixmaps and icons of any drawing of our own, the symbols' and others' (the rows' file
// and folder icons for desktops without a theme).

// Draws into a square of `rect`'s size at the origin, on a fresh painter.
using IconPainter = std::function<void(QPainter& painter, const QRectF& rect)>;

// A drawing of `paint` at `size` device-independent pixels for the given pixel ratio; the
// pixmap's side is rounded up, so that it covers the whole square at any ratio.
QPixmap paintedPixmap(int size, qreal devicePixelRatio, const IconPainter& paint);

// An icon of `paint`'s drawings at each of `sizes`, for the given pixel ratio and, where the
// screens' ratios differ, for 1 and 2 as well.
QIcon paintedIcon(std::span<const int> sizes, qreal devicePixelRatio, const IconPainter& paint);

} // namespace qv
