/*
 * Compares painted pixels and computed regions to check the banded fill, the map's base layer and
 * its overlay region. The fill and base layer tests paint the same content twice, once in a single
 * pass and once in pieces, and allow a few levels of rounding per colour channel. The fixture
 * supplies a two-level tree, fonts and a scene builder; segments come from the real layout engines
 * or are set by hand where a test needs known colours.
 */
#include "map/MapRenderer.h"
#include "map/BandedFill.h"

#include "map/SunburstLayoutEngine.h"
#include "map/TreemapLayoutEngine.h"
#include "support/LayoutTestTree.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace qv {
namespace {

using test::file;
using test::folder;

// Returns the largest gap found in a single channel of a single pixel, not a sum or an average:
// (200, 30, 60) against (198, 30, 63) gives 3. One missing pixel therefore cannot be averaged
// away. The loops follow the size of the first image, so both must have the same size.
int largestDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

QImage blank(QSize size, qreal ratio) {
    // The buffer is sized in device pixels while painters keep using logical coordinates: 260 x
    // 310 at ratio 2 is 520 x 620 pixels. The fill is needed because a new QImage starts with
    // undefined contents.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    return image;
}

TEST(BandedFill, PaintsTheSamePixelsAsOneFill) {
    // A tall thin wedge and a ring (a path with a hole), at two pixel ratios and with a
    // translated painter. Both are polygons: curves are flattened more finely by the
    // banded fill than by Qt, which is no part of what is compared here.
    QPainterPath wedge;
    wedge.moveTo(200, 20);
    wedge.lineTo(204.3, 20.7);
    wedge.lineTo(201.1, 290.2);
    wedge.closeSubpath();
    QPainterPath ring;
    for (double radius : {100.3, 60.7}) {
        QPolygonF circle;
        for (int degree = 0; degree < 360; ++degree)
            circle << QPointF(120 + radius * std::cos(degree * M_PI / 180),
                              150 + radius * std::sin(degree * M_PI / 180));
        ring.addPolygon(circle);
        ring.closeSubpath();
    }
    // Both circles run the same way round, so the odd-even rule is what keeps the inner one a
    // hole. A winding fill would cover it.
    ring.setFillRule(Qt::OddEvenFill);
    for (qreal ratio : {1.0, 2.0}) {
        for (const QPainterPath& path : {wedge, ring}) {
            QImage plain = blank(QSize(260, 310), ratio);
            QImage banded = blank(QSize(260, 310), ratio);
            {
                // The inner scope ends the painter before the image is read for the comparison.
                QPainter p(&plain);
                p.setRenderHint(QPainter::Antialiasing);
                p.translate(3.5, 2.25);
                // Without this the default pen would add an outline that the banded fill, which is
                // given just a colour, does not draw.
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(200, 30, 60));
                p.drawPath(path);
            }
            {
                QPainter p(&banded);
                p.setRenderHint(QPainter::Antialiasing);
                p.translate(3.5, 2.25);
                fillBanded(p, path, QColor(200, 30, 60));
            }
            // Coverage rounds by a level or three; a missing band or a seam shows as dozens.
            EXPECT_LE(largestDifference(plain, banded), 4) << "ratio " << ratio;
        }
    }
}

// Fills a square at (10, 10) of itself with fillBanded.
class BandedSquare : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The painter starts with the widget's own offset inside its window already in effect, which a
    // painter opened directly on an image does not have.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPainterPath square;
        square.addRect(10, 10, 20, 20);
        fillBanded(p, square, QColor(0, 0, 255));
    }
};

TEST(BandedFill, AWidgetInsideItsWindowFillsWhereItIs) {
    // A child widget is painted with an offset the painter adds by itself; the banded
    // fill must not add it a second time.
    QWidget window;
    window.resize(120, 140);
    // A known white background makes the pixels outside the square comparable.
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    window.setPalette(palette);
    auto* child = new BandedSquare(&window);
    // Moves the square from y 10..30 in the child to y 50..70 in the window. An offset applied
    // twice would put it at 90..110, which is why the test reads one pixel at y 60 and one at y
    // 100.
    child->setGeometry(0, 40, 120, 100);
    const QImage image = window.grab().toImage();
    EXPECT_EQ(image.pixelColor(20, 60), QColor(0, 0, 255)) << "the square, 40 points down";
    EXPECT_EQ(image.pixelColor(20, 100), QColor(Qt::white)) << "no square twice as far down";
}

TEST(BandedFill, ClipsPolygonsToABandWithoutLosingArea) {
    // The sides slope 10 across for 40 down. At y = 10 they are at x = 2.5 and 17.5, the widest
    // part of the band; at y = 20 they have closed in to 5 and 15.
    const QPolygonF triangle{QPointF(0, 0), QPointF(10, 40), QPointF(20, 0)};
    const QPolygonF band = clipToBand(triangle, 10, 20);
    const QRectF bounds = band.boundingRect();
    EXPECT_DOUBLE_EQ(bounds.top(), 10);
    EXPECT_DOUBLE_EQ(bounds.bottom(), 20);
    EXPECT_DOUBLE_EQ(bounds.left(), 2.5);
    EXPECT_DOUBLE_EQ(bounds.right(), 17.5);
    // The tip is at y = 40, so a band from 50 to 60 misses the triangle entirely.
    EXPECT_TRUE(clipToBand(triangle, 50, 60).isEmpty());
}

class MapRendererTest : public ::testing::Test {
protected:
    // The scene gets a pointer to the fixture's fonts, so it must not be used after the fixture is
    // gone.
    MapScene sceneFor(const std::vector<MapSegment>& segments, QSizeF size, bool isTreemap) {
        MapScene scene;
        scene.segments = segments;
        scene.size = size;
        scene.isTreemap = isTreemap;
        scene.focusedNode = root;
        scene.palette = MapPalette::fromPalette(QApplication::palette());
        scene.fonts = &fonts;
        return scene;
    }

    MapFonts fonts = MapFonts::fromBase(QApplication::font());
    // 30 folders of 12 files each. The sizes 1000 + 37k + 11i run from 1000 to 1726 and no two are
    // equal, so the layout order does not hang on how ties are broken.
    FileNodePtr root = [] {
        std::vector<FileNodePtr> top;
        for (int i = 0; i < 30; ++i) {
            std::vector<FileNodePtr> inner;
            for (int k = 0; k < 12; ++k)
                inner.push_back(file("f", 1000 + 37 * k + 11 * i));
            top.push_back(folder("d", std::move(inner)));
        }
        return folder("root", std::move(top));
    }();
};

TEST_F(MapRendererTest, TheBaseLayerPaintedInStripsMatchesOnePass) {
    const QSizeF size(640, 400);
    for (bool isTreemap : {false, true}) {
        std::vector<MapSegment> segments;
        if (isTreemap)
            segments = TreemapLayoutEngine().layout(root, std::nullopt, QRectF(12, 12, 616, 376));
        else
            segments = SunburstLayoutEngine().layout(root, std::nullopt, QRectF(QPointF(0, 0), size));
        // Guards against an almost empty layout, for which two blank images would match and prove
        // nothing.
        ASSERT_GE(segments.size(), 30u);
        const MapScene scene = sceneFor(segments, size, isTreemap);
        QImage onePass = blank(size.toSize(), 2);
        {
            QPainter p(&onePass);
            MapRenderer::paintBase(p, scene);
        }
        MapBaseLayerCache cache;
        const QImage& strips = cache.image(scene, 2);
        // Must hold before the comparison, which walks both images by the size of the first one
        // passed.
        ASSERT_EQ(strips.size(), onePass.size());
        // Gradients may round differently by a level where a strip starts.
        EXPECT_LE(largestDifference(onePass, strips), 4) << (isTreemap ? "treemap" : "sunburst");
        EXPECT_EQ(cache.paintCount(), 1);
        cache.image(scene, 2);
        EXPECT_EQ(cache.paintCount(), 1) << "kept until invalidated";
        // The scene is unchanged, so the second paint counted below comes from the invalidation
        // alone.
        cache.invalidate();
        cache.image(scene, 2);
        EXPECT_EQ(cache.paintCount(), 2);
    }
}

// A label on a light fill is drawn dark, one on a deep fill white; the sunburst's labels are
// not touched by this.
TEST_F(MapRendererTest, TreemapLabelsAreDrawnInTheColourThatReadsOnTheirFill) {
    const QSizeF size(400, 120);
    const FileNodePtr light = file("Yellow", 10);
    const FileNodePtr deep = file("Blue", 10);
    const FileNodePtr parent = folder("p", {light, deep});
    MapSegment a;
    a.node = light;
    a.depth = 1;
    a.rect = QRectF(10, 10, 180, 100);
    a.color = QColor::fromHsvF(1.0f / 6, 0.875f, 0.95f);
    // Takes over the depth from the first segment; node, rectangle and colour are replaced below.
    MapSegment b = a;
    b.node = deep;
    b.rect = QRectF(210, 10, 180, 100);
    b.color = QColor::fromHsvF(0.66f, 0.875f, 0.8f);
    const std::vector<MapSegment> segments{a, b};
    const MapScene scene = sceneFor(segments, size, true);
    // At ratio 1 the scene coordinates of the rectangles are also pixel positions, which the
    // sampling below relies on.
    QImage image = blank(size.toSize(), 1);
    {
        QPainter p(&image);
        MapRenderer::paintBase(p, scene);
    }
    // The label's text lies in the top left corner of each rectangle.
    auto extremes = [&](const QRectF& rect) {
        // Starts from the opposite ends so that the first pixel replaces both. For the left
        // rectangle the loops read x 13..49 and y 13..27, leaving out the outermost 3 pixels.
        int darkest = 255, lightest = 0;
        for (int y = int(rect.top()) + 3; y < int(rect.top()) + 18; ++y)
            for (int x = int(rect.left()) + 3; x < int(rect.left()) + 40; ++x) {
                const int gray = qGray(image.pixel(x, y));
                darkest = std::min(darkest, gray);
                lightest = std::max(lightest, gray);
            }
        return std::pair{darkest, lightest};
    };
    // The yellow itself has a gray value near 209 and the blue one near 57. A plain fill would
    // thus miss both limits, and passing needs dark pixels on the first and light ones on the
    // second.
    EXPECT_LT(extremes(*a.rect).first, 80) << "dark text on yellow";
    EXPECT_GT(extremes(*b.rect).second, 200) << "white text on blue";
}

TEST_F(MapRendererTest, TheOverlayRegionCoversTheHighlightAndItsLabel) {
    const QSizeF size(800, 400);
    const std::vector<MapSegment> segments =
        SunburstLayoutEngine().layout(root, std::nullopt, QRectF(QPointF(0, 0), size));
    MapScene scene = sceneFor(segments, size, false);
    EXPECT_TRUE(MapRenderer::overlayRegion(scene).isEmpty()) << "nothing hovered, no first-ring aggregates";

    const MapSegment& outer = segments.back();
    // The test needs a segment of the second ring; this stops it if the layout ends with another
    // one.
    ASSERT_EQ(outer.depth, 2);
    scene.marks.highlightedID = outer.highlightID();
    const QRegion region = MapRenderer::overlayRegion(scene);
    const double mid = (outer.innerRadius + outer.outerRadius) / 2;
    const double angle = (outer.startAngle + outer.endAngle) / 2;
    // The centre of the 800 x 400 area is (400, 200). The angles are in radians, and the point
    // lies halfway through the segment both in radius and in angle.
    const QPointF middle(400 + mid * std::cos(angle), 200 + mid * std::sin(angle));
    EXPECT_TRUE(region.contains(middle.toPoint()));
    const std::vector<PlacedSunburstLabel> labels =
        placeSunburstLabels(segments, QRectF(0, 0, 800, 400), scene.marks);
    ASSERT_EQ(labels.size(), 1u);
    // The probe goes 5 down from the top of the name and 5 sideways into the text, which extends
    // to the left in the left column and to the right in the other.
    EXPECT_TRUE(region.contains(labels[0].nameTop.toPoint() + QPoint(labels[0].isLeftColumn ? -5 : 5, 5)));
}

} // namespace
} // namespace qv
