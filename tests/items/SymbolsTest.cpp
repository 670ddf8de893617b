#include "items/Symbols.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Every symbol, line or solid, from the first of the enum to the last (circledThree).
class EverySymbol : public ::testing::TestWithParam<int> {};

TEST_P(EverySymbol, DrawsInItsColourInsideTheSquareCentredInAWideRect) {
    const auto symbol = static_cast<Symbol>(GetParam());
    QImage image(40, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Channels of 0 and 255 only, so overlapping antialiased edges cannot round them.
    const QColor color(255, 0, 255);
    paintSymbol(painter, symbol, QRectF(0, 0, 40, 24), color);
    painter.end();

    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ASSERT_TRUE(x >= 8 && x < 32) << "drawn outside the square at x " << x;
            if (pixel.alpha() == 255) {
                EXPECT_EQ(pixel.rgb(), color.rgb());
                ++opaque;
            }
        }
    EXPECT_GT(opaque, 8);
}

INSTANTIATE_TEST_SUITE_P(Symbols, EverySymbol,
                         ::testing::Range(static_cast<int>(Symbol::lock),
                                          static_cast<int>(Symbol::circledThree) + 1));

} // namespace
} // namespace qv
