/*
 * Checks how disk usage is worked out and how the gallery draws and words it. Tabled capacities go
 * through volumeUsage() to check the percentage, the tone and the cases that give no usage at all.
 * The ring tests paint into an off-screen QImage and read single pixels back at clock angles,
 * comparing them with accent colours or with a gradient computed separately here. The remaining
 * tests compare card texts, grid column counts and the order of favourites with literal
 * expectations.
 */
#include "shell/VolumeUsage.h"
#include "shell/GalleryCards.h"
#include "shell/GalleryContent.h"
#include "shell/ShellStyle.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace qv {
namespace {

using Tone = VolumeUsage::Tone;

// Blends each channel linearly, alpha included: t = 0 gives a and t = 1 gives b. It does no
// clamping itself, so callers keep t within 0…1.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// The gradient's colour at t in 0…1 over the evenly spaced ring colours.
QColor colorAtLocation(const QList<QColor>& colors, double t) {
    t = std::clamp(t, 0.0, 1.0);
    const double scaled = t * double(colors.size() - 1);
    // The cap keeps i + 1 inside the list. With six colours t = 0.5 scales to 2.5 and mixes the
    // third and fourth equally; t = 1 scales to 5, i stays at 4, and the weight of 1 yields the
    // last colour. The list needs at least two colours.
    const int i = std::min(int(scaled), int(colors.size()) - 2);
    return mix(colors[i], colors[i + 1], scaled - i);
}

// The colour the ring's gradient should give at `clockAngle` degrees clockwise from 12
// o'clock, worked out directly from how the ring is meant to look (see RingGradient),
// written apart from ringGradient() so the drawn stops can be checked against it.
QColor ringGradientColorAt(double fraction, double clockAngle) {
    const QList<QColor> colors = ringColors();
    const double span = std::clamp(fraction, 0.0, 1.0) * 360;
    // Clockwise from the gradient's start at 9 o'clock (−90° from 12).
    double along = std::fmod(clockAngle + 90, 360.0);
    // fmod keeps the sign of its dividend, so angles below −90 would otherwise stay negative.
    if (along < 0)
        along += 360;
    // An empty ring has span 0, and along = 0 still gets here; the test on span avoids dividing
    // zero by zero.
    if (along <= span)
        return colorAtLocation(colors, span > 0 ? along / span : 0);
    // The part past the span is split in half, the near half holding the last colour and the far
    // half the first. For a quarter ring the span is 90 and the rest 270, so the change comes at
    // 90 + 135 = 225, which is 135 on the clock.
    return along <= span + (360 - span) / 2 ? colors.back() : colors.front();
}

// One row of the table. When percent is none, tone is a filler that is not compared.
struct UsageCase {
    const char* name;
    std::optional<int64_t> total;
    std::optional<int64_t> available;
    std::optional<int> percent; // none: no usage at all
    Tone tone;
};

class VolumeUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(VolumeUsageTest, PercentAndToneAreCountedInWholeNumbers) {
    const UsageCase& c = GetParam();
    const std::optional<VolumeUsage> usage = volumeUsage(c.available, c.total);
    // This has to be an ASSERT: going on after a mismatch would dereference an empty optional
    // below.
    ASSERT_EQ(usage.has_value(), c.percent.has_value());
    if (!usage)
        return;
    EXPECT_EQ(usage->percentFull, *c.percent);
    EXPECT_EQ(usage->tone, c.tone);
    EXPECT_GE(usage->fraction, 0.0);
    EXPECT_LE(usage->fraction, 1.0);
}

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The rows sit on both sides of each threshold. With 1501 of 10000 free, 84.99 % is used, which
// must count as 84 and stay normal. Free space outside 0…total is held to that range, giving 0 or
// 100 %. For kMax, multiplying the used tenth by 100 would not fit in int64_t; the row itself
// divides before multiplying for the same reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeUsageTest,
    ::testing::Values(UsageCase{"ExactlyTenPercent", 1000, 900, 10, Tone::normal},
                      UsageCase{"ExactlyTenPercentOfABigDisk", 500'000'000'000, 450'000'000'000, 10,
                                Tone::normal},
                      UsageCase{"ExactlyTwentyPercent", 1000, 800, 20, Tone::normal},
                      UsageCase{"JustBelowEightyFive", 10000, 1501, 84, Tone::normal},
                      UsageCase{"ExactlyEightyFive", 100, 15, 85, Tone::warning},
                      UsageCase{"JustBelowNinetyFive", 10000, 501, 94, Tone::warning},
                      UsageCase{"ExactlyNinetyFive", 100, 5, 95, Tone::critical},
                      UsageCase{"NinetyNinePointNine", 1000, 1, 99, Tone::critical},
                      UsageCase{"Full", 1000, 0, 100, Tone::critical},
                      UsageCase{"AvailableAboveTotal", 1000, 5000, 0, Tone::normal},
                      UsageCase{"NegativeAvailable", 1000, -10, 100, Tone::critical},
                      UsageCase{"HugeFiguresDoNotOverflow", kMax, kMax / 10 * 9, 10, Tone::normal},
                      UsageCase{"HugeAndFull", kMax, 0, 100, Tone::critical},
                      UsageCase{"OneByteTotal", 1, 1, 0, Tone::normal},
                      UsageCase{"ZeroTotal", 0, 0, std::nullopt, Tone::normal},
                      UsageCase{"NegativeTotal", -5, 0, std::nullopt, Tone::normal},
                      UsageCase{"MissingTotal", std::nullopt, 10, std::nullopt, Tone::normal},
                      UsageCase{"MissingAvailable", 1000, std::nullopt, std::nullopt, Tone::normal}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// Takes the total first, whereas volumeUsage() takes the available space first; both are the same
// type, so the compiler would not notice a swap.
ScanSource volume(std::optional<int64_t> total, std::optional<int64_t> available,
                  std::optional<int64_t> indexed = std::nullopt) {
    return ScanSource{.id = QUuid::createUuid(),
                      .url = "/media/u/DISK",
                      .displayName = "DISK",
                      .kind = ScanSourceKind::externalVolume,
                      .lastScanAllocatedSize = indexed,
                      .volumeAvailableCapacity = available,
                      .volumeTotalCapacity = total};
}

std::vector<std::string> texts(const std::vector<GalleryLine>& lines) {
    std::vector<std::string> result;
    for (const GalleryLine& line : lines)
        result.push_back(line.text.toStdString());
    return result;
}

TEST(VolumeCardLines, ShowWhatTheCapacitiesAndTheLastScanAllow) {
    EXPECT_EQ(texts(volumeCardLines(volume(1000, 900, 50))),
              (std::vector<std::string>{"DISK", "900 bytes free of 1 kB", "10% full", "50 bytes indexed"}));
    EXPECT_EQ(texts(volumeCardLines(volume(0, 0))),
              (std::vector<std::string>{"DISK", "Zero kB free of Zero kB"}))
        << "a total of zero shows the free-of line but no percentage";
    // Without a total, both the free-of line and the percentage go, though 900 is known. An
    // indexed size of 0 still gets its line; only an absent one drops it.
    EXPECT_EQ(texts(volumeCardLines(volume(std::nullopt, 900, 0))),
              (std::vector<std::string>{"DISK", "Zero kB indexed"}));
    EXPECT_EQ(texts(volumeCardLines(volume(1000, std::nullopt))), (std::vector<std::string>{"DISK"}));
    // Index 2 is the percentage line, after the name and the free-of line; 999 of 1000 used is 99
    // %.
    EXPECT_EQ(volumeCardLines(volume(1000, 1))[2].tone, Tone::critical);

    ScanSource favorite = volume(1000, 900, 1234);
    favorite.kind = ScanSourceKind::favoriteFolder;
    EXPECT_EQ(texts(favoriteChipLines(favorite)), (std::vector<std::string>{"DISK", "1 kB"}));
    favorite.lastScanAllocatedSize.reset();
    EXPECT_EQ(texts(favoriteChipLines(favorite)), (std::vector<std::string>{"DISK"}));
}

// A point on the ring's centre line, `clock` degrees clockwise from 12 o'clock.
QPoint onRing(const QRectF& frame, double clock) {
    const double radians = clock * std::numbers::pi / 180;
    const QPointF c = frame.center();
    const double r = frame.width() / 2;
    // Image y grows downwards, hence the minus before the cosine. For the frame (24, 24, 92, 92)
    // the centre is (70, 70) and the radius 46, so 90 degrees gives (116, 70). Only the width sets
    // the radius, so the frame must be square.
    return QPointF(c.x() + r * std::sin(radians), c.y() - r * std::cos(radians)).toPoint();
}

QImage renderRing(double fraction, const QPalette& palette = QPalette()) {
    QImage image(140, 140, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    const std::optional<VolumeUsage> usage =
        volumeUsage(int64_t(std::llround((1 - fraction) * 1'000'000)), int64_t(1'000'000));
    paintUsageRing(painter, QRectF(24, 24, 92, 92), usage, false, palette);
    return image;
}

// White passes as grey too, so a caller that wants to see the track must also check the lightness.
bool isGrey(QColor c) {
    return std::abs(c.red() - c.green()) < 6 && std::abs(c.green() - c.blue()) < 6;
}

TEST(UsageRing, TheArcRunsClockwiseFromTwelveOverTheUsedFraction) {
    const QRectF frame(24, 24, 92, 92);
    const QImage quarter = renderRing(0.25);
    const QColor halfPastOne = quarter.pixelColor(onRing(frame, 45));
    const QColor halfPastTen = quarter.pixelColor(onRing(frame, 315));
    EXPECT_FALSE(isGrey(halfPastOne)) << "arc at half past one";
    EXPECT_TRUE(isGrey(halfPastTen)) << "track at half past ten";
    EXPECT_LT(halfPastTen.lightness(), 255) << "the track is drawn";
    EXPECT_TRUE(isGrey(quarter.pixelColor(onRing(frame, 135)))) << "nothing past a quarter turn";

    // From 85 % the arc is one warning colour, from 95 % one alarm colour.
    const QPalette palette;
    // The arc now reaches 0.85 × 360 = 306 degrees, so the sample at 200 lies well inside it; at
    // 0.95 it reaches 342, beyond the sample at 300.
    const QImage warning = renderRing(0.85, palette);
    EXPECT_EQ(warning.pixelColor(onRing(frame, 200)), accentColor(palette, Accent::orange));
    const QImage critical = renderRing(0.95, palette);
    EXPECT_EQ(critical.pixelColor(onRing(frame, 300)), accentColor(palette, Accent::red));
}

TEST(UsageRing, QtsConicalStopsReproduceTheGradientOfTheArcsOwnFrame) {
    // These fractions stay below 85 %, where the arc still shows the gradient.
    for (double fraction : {0.25, 0.5, 0.7, 0.8}) {
        const RingGradient ring = ringGradient(fraction);
        QImage image(201, 201, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QConicalGradient gradient(QPointF(100.5, 100.5), ring.startAngle);
        gradient.setStops(ring.stops);
        painter.fillRect(image.rect(), gradient);
        painter.end();
        for (double clock = 2; clock < 360; clock += 7) {
            const QPoint at = onRing(QRectF(10.5, 10.5, 180, 180), clock);
            const QColor drawn = image.pixelColor(at);
            const QColor expected = ringGradientColorAt(fraction, clock);
            // onRing() rounds to a whole pixel, which shifts the angle slightly, so the channels
            // are compared with some leeway.
            EXPECT_NEAR(drawn.red(), expected.red(), 12) << fraction << " at " << clock;
            EXPECT_NEAR(drawn.green(), expected.green(), 12) << fraction << " at " << clock;
            EXPECT_NEAR(drawn.blue(), expected.blue(), 12) << fraction << " at " << clock;
        }
    }
    // The gradient starts a quarter turn before the arc: at 9 o'clock it is the first colour,
    // and a quarter of the way round a quarter ring it has already reached the last.
    EXPECT_EQ(ringGradientColorAt(0.5, 270).name().toStdString(), ringColors().front().name().toStdString());
    // Twelve o'clock lies 90 degrees along and the span is 90 as well, so t is exactly 1.
    EXPECT_EQ(ringGradientColorAt(0.25, 0).name().toStdString(), ringColors().back().name().toStdString());
    EXPECT_EQ(ringColors().size(), 6);
}

struct GridCase {
    int width;
    int volumeColumns;
    int volumeCell;
    int favoriteColumns;
};

TEST(AdaptiveGrid, ColumnsFollowTheWidthAndCellsStayWithinTheirBounds) {
    // Two cells of 340 and a gap of 20 make 700, and three with two gaps make 1060, so 699 and
    // 1059 are the last widths with one column fewer. A single column may be narrower than 340, as
    // at 200, while wide cells stop at 480: at 1036 each could have 508.
    const GridCase cases[] = {
        {200, 1, 200, 1}, {339, 1, 339, 1},  {360, 1, 360, 1},  {699, 1, 480, 3},
        {700, 2, 340, 3}, {1036, 2, 480, 4}, {1059, 2, 480, 5}, {1060, 3, 340, 5},
    };
    for (const GridCase& c : cases) {
        EXPECT_EQ(kVolumeGrid.columnCount(c.width), c.volumeColumns) << c.width;
        EXPECT_EQ(kVolumeGrid.cellWidth(c.width), c.volumeCell) << c.width;
        EXPECT_EQ(kFavoriteGrid.columnCount(c.width), c.favoriteColumns) << c.width;
        EXPECT_LE(kFavoriteGrid.cellWidth(c.width), 280);
    }
}

TEST(FavoriteOrder, TheHomeFolderComesFirstAndTheRestKeepTheirOrder) {
    auto favorite = [](std::string path) {
        return ScanSource{
            .id = QUuid::createUuid(), .url = std::move(path), .kind = ScanSourceKind::favoriteFolder};
    };
    auto urls = [](const QList<ScanSource>& sources) {
        std::vector<std::string> result;
        for (const ScanSource& s : sources)
            result.push_back(s.url);
        return result;
    };
    // The home folder is stored last and spelled with "/./", so it is found only if paths are
    // compared in a normalised form; the result still carries the stored spelling.
    const QList<ScanSource> stored{favorite("/home/u/Music"), favorite("/data"),
                                   favorite("/home/u/Documents"), favorite("/home/u/./")};
    EXPECT_EQ(urls(orderedFavorites(stored, "/home/u")),
              (std::vector<std::string>{"/home/u/./", "/home/u/Music", "/data", "/home/u/Documents"}));
    EXPECT_EQ(urls(orderedFavorites(stored, "/home/u//")), urls(orderedFavorites(stored, "/home/u")));
    EXPECT_EQ(urls(orderedFavorites(stored, "/home/other")), urls(stored)) << "without a home favourite";
    // A sort's comparator must not put an element before itself, even when both sides are the home
    // folder.
    EXPECT_FALSE(homeFolderFirst(stored[3], stored[3], "/home/u"));
}

} // namespace
} // namespace qv
