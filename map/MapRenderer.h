#pragma once

#include "map/MapLabels.h"
#include "map/MapSegment.h"
#include "map/MapStyle.h"
#include "model/core/FileNode.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRegion>
#include <QSizeF>

#include <span>

class QPainter;

namespace qv {

// The few colours of the map that come from the desktop rather than from the style.
struct MapPalette {
    QColor windowBackground;
    QColor label;          // primary text
    QColor secondaryLabel; // secondary text, leader lines
    QColor tertiaryLabel;
    QColor accent; // checkmark badges
    bool isDark = false;

    static MapPalette fromPalette(const QPalette& palette);
    friend bool operator==(const MapPalette&, const MapPalette&) = default;
};

// The map's text faces, sized in device-independent pixels.
struct MapFonts {
    QFont label;             // treemap names: 11, medium
    QFont labelSize;         // treemap sizes: 10
    QFont sunburstLabel;     // sunburst names: 13, medium
    QFont sunburstLabelSize; // sunburst sizes: 11
    QFont hubName;           // hub name: semibold; sized 15, 13 or 11 when drawn
    QFont hubSize;           // hub size: 11

    static MapFonts fromBase(const QFont& base);
};

// Everything one frame of the map reads.
struct MapScene {
    std::span<const MapSegment> segments;
    QSizeF size;
    bool isTreemap = false;
    FileNodePtr focusedNode;
    MapMarks marks;
    MapPalette palette;
    const MapFonts* fonts = nullptr;
    const MapStyle* style = &kMapStyle;
};

// Paints the map in two layers. The base layer (background, glow, every segment with
// its sheen and separator, cleanup badges, treemap labels, the sunburst's hub) changes
// only with the segments, the cleanup list, the palette and the size, so the view keeps
// it as a picture; the overlay (hover and selection highlights, the sunburst's label
// columns) is cheap and painted on top every frame.
class MapRenderer {
public:
    static void paintBase(QPainter& painter, const MapScene& scene);
    static void paintOverlay(QPainter& painter, const MapScene& scene);
    // Both layers, without a cache.
    static void paintFrame(QPainter& painter, const MapScene& scene);
    // Where the overlay of `scene` paints; what a change of hover or selection has to
    // repaint is the union of the regions before and after.
    static QRegion overlayRegion(const MapScene& scene);
};

// The base layer kept at the device pixel ratio of the surface it is shown on, as an
// image: it is painted in parallel strips, which a QPixmap does not allow off the GUI
// thread (on the raster backend a pixmap is such an image anyway, and draws as fast).
class MapBaseLayerCache {
public:
    // The base layer for `scene` at `devicePixelRatio`, painted again only when it was
    // invalidated or the size or ratio changed.
    const QImage& image(const MapScene& scene, qreal devicePixelRatio);
    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }
    // How many times the layer has been painted.
    int paintCount() const { return paintCount_; }

private:
    static void paintShapesInParallel(QImage& image, const MapScene& scene);

    struct StageKey {
        QSize pixels;
        qreal ratio = 0;
        QRgb background = 0;
        bool isTreemap = false;
        friend bool operator==(const StageKey&, const StageKey&) = default;
    };

    QImage base_;
    QImage stage_;
    StageKey stageKey_;
    QSizeF size_;
    qreal ratio_ = 0;
    bool valid_ = false;
    int paintCount_ = 0;
};

} // namespace qv
