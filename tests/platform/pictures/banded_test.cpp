#include "platform/pictures/banded.h"

#include "platform/base/exceptions.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/qt_measured.h"
#include "platform/job/parallel.h"
#include "platform/job/signals.h"
#include "platform/pictures/picturefile.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using platform::ConvertedInBands;
using platform::SmoothScaled;

/// A picture whose every pixel differs from its neighbours (a fixed pseudo-random sequence),
/// so that any weight or offset that differs from Qt's shows in the result.
QImage Noise(int width, int height, QImage::Format format) {
    QImage image(width, height, QImage::Format_ARGB32);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y,
                           format == QImage::Format_RGB32 ? (state >> 8) | 0xFF000000u : state);
        }
    return image.convertToFormat(format);
}

/// The first pixel where two pictures differ, in words, or "" when they are the same.
std::string FirstDifference(const QImage& got, const QImage& want) {
    if (got.size() != want.size() || got.format() != want.format())
        return "size or format differs";
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

struct ScaleCase {
    const char* name;
    int sourceWidth;
    int sourceHeight;
    int width;
    int height;
    QImage::Format format;
};

// clang-format off
const ScaleCase kScaleCases[] = {
    {"GrowsBothWays",                 97,  61, 389, 250, QImage::Format_RGB32},
    {"ShrinksBothWays",              389, 250,  97,  61, QImage::Format_RGB32},
    {"GrowsAcrossShrinksDown",        61, 389, 250,  97, QImage::Format_RGB32},
    {"ShrinksAcrossGrowsDown",       389,  61,  97, 250, QImage::Format_RGB32},
    {"ShrinksFarToOneRow",           300, 700,  41,   1, QImage::Format_RGB32},
    {"GrowsFromOnePixel",              1,   1,  33,  17, QImage::Format_RGB32},
    {"SameWidthTallerPicture",       128,  40, 128, 333, QImage::Format_RGB32},
    {"SameSize",                      61,  47,  61,  47, QImage::Format_RGB32},
    {"PremultipliedAlphaKeepsAlpha", 150,  90, 331, 47,  QImage::Format_ARGB32_Premultiplied},
    // Many bands of each kind, so that work shared out to the workers is compared too.
    {"LargeGrowthInManyBands",       480, 300, 1920, 1200, QImage::Format_RGB32},
    {"LargeShrinkInManyBands",      1920, 1200, 700, 437, QImage::Format_RGB32},
};
// clang-format on

class SmoothScaledTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(SmoothScaledTest, GivesQtsOwnPixelsForTheWholePicture) {
    const ScaleCase& c = GetParam();
    const QImage source = Noise(c.sourceWidth, c.sourceHeight, c.format);
    const QImage want =
        source.scaled(c.width, c.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage got = SmoothScaled(source, c.width, c.height);
    EXPECT_EQ(FirstDifference(got, want), "");
}

// A row scaled in parts, as a caller that keeps only some of its pixels scales it: each part
// holds Qt's own pixels, and nothing is written beside the parts.
TEST_P(SmoothScaledTest, RowPartsAreQtsOwnPixels) {
    const ScaleCase& c = GetParam();
    const QImage source = Noise(c.sourceWidth, c.sourceHeight, c.format);
    const QImage want =
        source.scaled(c.width, c.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const platform::SmoothScaling scaling(source, c.width, c.height);
    constexpr std::uint32_t kUntouched = 0x12345678u;
    const int middle = c.width / 3;
    const int middleEnd = 2 * c.width / 3;
    for (int y = 0; y < c.height; ++y) {
        std::vector<std::uint32_t> row(static_cast<std::size_t>(c.width), kUntouched);
        scaling.ScaleRow(y, row.data(), 0, 1);
        scaling.ScaleRow(y, row.data(), middle, middleEnd);
        scaling.ScaleRow(y, row.data(), c.width - 1, c.width);
        const auto* wanted = reinterpret_cast<const std::uint32_t*>(want.constScanLine(y));
        for (int x = 0; x < c.width; ++x) {
            const bool inPart = x == 0 || x == c.width - 1 || (x >= middle && x < middleEnd);
            ASSERT_EQ(row[x], inPart ? wanted[x] : kUntouched) << "at " << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmoothScaledTest, ::testing::ValuesIn(kScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SmoothScaled, GivesQtsOwnPixelsForTheExampleSkinsBitmap) {
    const auto path = std::filesystem::path(MALVOREN_SOURCE_DIR) / "examples" / "tidewater.png";
    const platform::PicturePtr bitmap = platform::OpenAsPicture(path);
    ASSERT_TRUE(bitmap);
    const QImage& source = bitmap->Image();
    for (const QSize size : {QSize(2048, 2400), QSize(512, 600), QSize(1500, 700)}) {
        const QImage want = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_EQ(FirstDifference(SmoothScaled(source, size.width(), size.height()), want), "")
            << size.width() << " x " << size.height();
    }
}

/// A row of grey levels as a picture one pixel high.
QImage GreyRow(const std::vector<int>& levels) {
    QImage row(static_cast<int>(levels.size()), 1, QImage::Format_RGB32);
    for (int x = 0; x < row.width(); ++x)
        row.setPixel(x, 0, qRgb(levels[x], levels[x], levels[x]));
    return row;
}

std::vector<int> GreyLevels(const QImage& row) {
    std::vector<int> levels;
    for (int x = 0; x < row.width(); ++x)
        levels.push_back(qGray(row.pixel(x, 0)));
    return levels;
}

TEST(SmoothScaled, GrowsByCentresAndShrinksByAreas) {
    // Growing 2 to 4: steps of 0.5 from -0.25 (16.16: from -16384 by 32768); the shares of the
    // second pixel are 0 (before the first), 64/256, 192/256, 0 (on the last):
    // 0, 255 × 64 / 256 = 63.75 → 63, 255 × 192 / 256 = 191.25 → 191, 255.
    EXPECT_EQ(GreyLevels(SmoothScaled(GreyRow({0, 255}), 4, 1)),
              (std::vector<int>{0, 63, 191, 255}));
    // Shrinking 3 to 2: each result pixel covers 1.5 source pixels, a whole one weighing
    // (2 × 16384 + 2) / 3 = 10923 of 16384. The first takes 10923 of 0 and 5461 of 90:
    // 491490 / 16384 = 29.99 → 29; the second 5461 of 90 and 10923 of 255:
    // 3276855 / 16384 = 200.003 → 200.
    EXPECT_EQ(GreyLevels(SmoothScaled(GreyRow({0, 90, 255}), 2, 1)), (std::vector<int>{29, 200}));
}

TEST(SmoothScaled, TheSameSizeIsThePictureItself) {
    const QImage source = Noise(20, 10, QImage::Format_RGB32);
    EXPECT_EQ(SmoothScaled(source, 20, 10).cacheKey(), source.cacheKey());
    EXPECT_THROW(SmoothScaled(source, 0, 10), platform::OutOfBoundsException);
}

TEST(ConvertedInBands, GivesQtsConversionForEveryBand) {
    QImage indexed(700, 400, QImage::Format_Indexed8);
    indexed.setColorCount(3);
    indexed.setColor(0, qRgb(10, 20, 30));
    indexed.setColor(1, qRgb(200, 100, 0));
    indexed.setColor(2, qRgb(0, 255, 7));
    for (int y = 0; y < indexed.height(); ++y)
        for (int x = 0; x < indexed.width(); ++x)
            indexed.setPixel(x, y, static_cast<uint>((x * 7 + y * 3) % 3));
    const QImage noise = Noise(900, 300, QImage::Format_ARGB32);
    EXPECT_EQ(FirstDifference(ConvertedInBands(indexed, QImage::Format_RGB32),
                              indexed.convertToFormat(QImage::Format_RGB32)),
              "");
    EXPECT_EQ(FirstDifference(ConvertedInBands(noise, QImage::Format_ARGB32_Premultiplied),
                              noise.convertToFormat(QImage::Format_ARGB32_Premultiplied)),
              "");
    EXPECT_EQ(ConvertedInBands(noise, QImage::Format_ARGB32).cacheKey(), noise.cacheKey());
}

// The run's desktop on a Qt that was not measured, for a ScopedDesktop: the plain paths.
platform::Desktop OnAPlainQt() {
    platform::Desktop desktop = platform::TheDesktop();
    desktop.qt = platform::QtRelease::Other;
    return desktop;
}

// On a Qt whose split was not measured, the bands are smaller: the pixels are the same.
TEST(ConvertedInBands, GivesQtsConversionOnThePlainPathToo) {
    const platform::ScopedDesktop plain(OnAPlainQt());
    const QImage noise = Noise(900, 300, QImage::Format_ARGB32);
    EXPECT_EQ(FirstDifference(ConvertedInBands(noise, QImage::Format_ARGB32_Premultiplied),
                              noise.convertToFormat(QImage::Format_ARGB32_Premultiplied)),
              "");
}

// The one band rule of every banded loop: as many rows as a band holds, at least one.
struct BandRowsCase {
    const char* name;
    std::int64_t rowSize;
    std::int64_t bandSize;
    int rows;
};

const BandRowsCase kBandRowsCases[] = {
    // clang-format off
    // 1048576 / (4000 x 4) = 65.5
    {"AsManyRowsAsTheRulesBytesHold",   4000 * 4,           platform::kBandBytes, 65},
    // 131071 / 700 = 187.2: a conversion's band below Qt's split
    {"AsManyRowsAsASmallerBandHolds",   700,                131071,               187},
    {"ARowLargerThanABandIsABand",      std::int64_t{3} << 20, platform::kBandBytes, 1},
    {"AnEmptyRowCountsAsOneUnit",       0,                  1000,                 1000},
    {"NeverMoreRowsThanAnIntHolds",     1,                  std::int64_t{1} << 40, 2147483647},
    // clang-format on
};

class BandRowsTest : public ::testing::TestWithParam<BandRowsCase> {};

TEST_P(BandRowsTest, CutsBandsByTheirSize) {
    const BandRowsCase& c = GetParam();
    EXPECT_EQ(platform::BandRows(c.rowSize, c.bandSize), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BandRowsTest, ::testing::ValuesIn(kBandRowsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BandRows, TakesTheRulesBytesUnlessTold) {
    // 1048576 / 16000 = 65.5
    EXPECT_EQ(platform::BandRows(16000), 65);
}

/// The job's stop, asked inside a job's span, for the lifetime of the object.
class StoppedJob {
public:
    StoppedJob() { platform::AskStop(); }
    ~StoppedJob() { platform::ClearStopAsked(); }

private:
    platform::StoppableSpan m_span;
};

struct BandRun {
    const char* name;
    const char* workers;  // MALVOREN_WORKERS
    std::int64_t pixels;  // decides whether the bands are shared out
};

// clang-format off
const BandRun kBandRuns[] = {
    {"HereOnOneWorker",       "1", std::int64_t{1} << 30},
    {"HereForSmallWork",      "4", 1},
    {"SharedOutToFourWorkers", "4", std::int64_t{1} << 30},
};
// clang-format on

class StopBetweenBandsTest : public ::testing::TestWithParam<BandRun> {};

TEST_P(StopBetweenBandsTest, AStopEndsTheWorkWithinABandOnEachWorker) {
    const ScopedEnv workers("MALVOREN_WORKERS", GetParam().workers);
    const int threads = std::string(GetParam().workers) == "1" ? 1 : 4;
    const platform::StoppableSpan job;
    std::atomic<int> done{0};
    std::atomic<int> afterStop{0};
    std::atomic<bool> stopped{false};
    EXPECT_THROW(platform::ForEachBand(1000, 3, GetParam().pixels,
                                       [&](int first, int end) {
                                           EXPECT_EQ(end - first, std::min(3, 1000 - first));
                                           if (stopped)
                                               ++afterStop;
                                           // The stop comes in the middle of the tenth band.
                                           if (++done == 10) {
                                               platform::AskStop();
                                               stopped = true;
                                           }
                                       }),
                 platform::ThreadEndException);
    platform::ClearStopAsked();
    // At most the bands the other workers were in when the stop came, never the rest of 334.
    EXPECT_GE(done.load(), 10);
    EXPECT_LE(afterStop.load(), threads - 1);
}

INSTANTIATE_TEST_SUITE_P(Runs, StopBetweenBandsTest, ::testing::ValuesIn(kBandRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StopBetweenBands, BandsRunHereServeTheWindowBetweenThem) {
    // One worker: the bands of a large work run on the thread that serves the window (as
    // where no worker can be started), which runs its wait hook between every two of them.
    const ScopedEnv oneWorker("MALVOREN_WORKERS", "1");
    int hookRuns = 0;
    platform::SetWaitHook([&hookRuns] { ++hookRuns; });
    int bands = 0;
    platform::ForEachBand(100, 10, std::int64_t{1} << 30, [&](int, int) { ++bands; });
    platform::SetWaitHook({});
    EXPECT_EQ(bands, 10);
    EXPECT_EQ(hookRuns, 9);
}

/// Writes `image` in `format` ("png", "jpg" or "bmp") into a file of the temporary folder.
std::filesystem::path WriteFile(const QImage& image, const char* format) {
    const auto path =
        std::filesystem::temp_directory_path() / ("malvoren-banded-test." + std::string(format));
    QImageWriter writer(QString::fromStdString(path.string()), format);
    EXPECT_TRUE(writer.write(image));
    return path;
}

TEST(StoppedPictureWork, EndsAtItsFirstBandWithoutAResult) {
    const QImage source = Noise(300, 200, QImage::Format_RGB32);
    const auto png = WriteFile(source, "png");
    const auto jpeg = WriteFile(source, "jpg");
    const auto bmp = WriteFile(source, "bmp");
    const StoppedJob job;
    EXPECT_THROW(SmoothScaled(source, 900, 600), platform::ThreadEndException);
    EXPECT_THROW(ConvertedInBands(source, QImage::Format_ARGB32), platform::ThreadEndException);
    // Every decoder hears the stop: none gives a picture, nor a refusal that would be reported.
    for (const auto& path : {png, jpeg, bmp})
        EXPECT_THROW(platform::ReadPictureFile(path), platform::ThreadEndException)
            << path.filename();
    for (const auto& path : {png, jpeg, bmp})
        std::filesystem::remove(path);
}

}  // namespace
