#pragma once

#include "model/SettingsStore.h"

#include <QPalette>

namespace qv {

// The application's own light and dark palettes, drawn over the Fusion style (this Qt has
// no call that asks the desktop for a colour scheme).
QPalette lightPalette();
QPalette darkPalette();

// The palette for an appearance setting: "system" gives back the palette the application
// started with, which is the desktop's.
QPalette paletteFor(SettingsStore::AppearanceMode mode, const QPalette& startPalette);

} // namespace qv
