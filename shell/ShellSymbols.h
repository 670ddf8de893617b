#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace qv {

// The small monochrome symbols of the shell views, drawn as vector paths so they look the
// same on every desktop and icon theme and take any colour.
enum class ShellSymbol {
    plus,
    warningTriangle,
    internalDrive,
    network,
    sparkles,
    cupAndSaucer,
    lockShield,
    arrowDownApp,
    checkmarkCircle,
    circledOne,
    circledTwo,
    circledThree,
};

// Fills `rect` (kept square, centred) with the symbol in `color`.
void paintShellSymbol(QPainter& painter, ShellSymbol symbol, const QRectF& rect, const QColor& color);

// The symbol rendered at `size` device-independent pixels.
QPixmap shellSymbolPixmap(ShellSymbol symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);

// An icon of the symbol for buttons and labels, sharp at the usual sizes and on dense screens.
QIcon shellSymbolIcon(ShellSymbol symbol, const QColor& color);

} // namespace qv
