#include "platform/widgets/overlay.h"

#include "platform/pictures/graphics.h"
#include "platform/widgets/window.h"
#include "support/inspection.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

using namespace platform;

TEST(OverlayWindowTest, FlagsMakeItAFramelessToolTipThatTakesNoFocus) {
    OverlayWindow overlay(10, 20, 30, 40);
    const Qt::WindowFlags flags = overlay.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::ToolTip);
    EXPECT_TRUE(flags & Qt::FramelessWindowHint);
    EXPECT_TRUE(flags & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(overlay.geometry(), QRect(10, 20, 30, 40));
    overlay.SetAlpha(1.1);  // read back exactly, as the fade relies on
    EXPECT_DOUBLE_EQ(overlay.Alpha(), 1.1);
    EXPECT_DOUBLE_EQ(overlay.windowOpacity(), 1.0);
}

TEST(OverlayWindowTest, ShowingItLeavesTheFocusWhereItWas) {
    auto* owner = new Window;
    auto* field = new QLineEdit(owner);
    owner->setGeometry(50, 50, 200, 100);
    owner->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(owner));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());

    OverlayWindow overlay(60, 60, 20, 10);
    overlay.SetOwner(owner);
    overlay.UpdateShow();
    QCoreApplication::processEvents();
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(QApplication::activeWindow(), owner);
    EXPECT_TRUE(field->hasFocus());
    overlay.Close();
    overlay.Close();  // a second close does nothing
    EXPECT_FALSE(overlay.isVisible());
    owner->Close();
}

TEST(OverlayWindowTest, TransparentPixelsOfTheMaskStayTransparent) {
    OverlayWindow overlay(0, 0, 4, 2);
    overlay.Pict = Picture::New(4, 2);
    Graphics& g = overlay.Pict->Graphics();
    g.ForeColor = RGB(0x20, 0x40, 0x80);
    g.FillRect(0, 0, 4, 2);
    overlay.Mask = Picture::New(4, 2);
    Graphics& m = overlay.Mask->Mask()->Graphics();
    // Mask columns: black (opaque), grey 127, white (transparent), black.
    m.ForeColor = RGB(0, 0, 0);
    m.FillRect(0, 0, 4, 2);
    m.ForeColor = RGB(127, 127, 127);
    m.FillRect(1, 0, 1, 2);
    m.ForeColor = RGB(255, 255, 255);
    m.FillRect(2, 0, 1, 2);
    overlay.Mask = PicturePtr(overlay.Mask, overlay.Mask->Mask());

    // Render the widget as the screen would get it, onto a transparent surface.
    QImage screen(4, 2, QImage::Format_ARGB32);
    screen.fill(Qt::transparent);
    overlay.render(&screen, QPoint(), QRegion(), QWidget::DrawChildren);
    testsupport::SaveForInspection(screen, "overlay_rendered");
    EXPECT_EQ(qAlpha(screen.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(screen.pixel(1, 0)), 128);  // 255 - 127
    EXPECT_EQ(qAlpha(screen.pixel(2, 1)), 0);
    EXPECT_EQ(qAlpha(screen.pixel(3, 1)), 255);
    EXPECT_EQ(screen.pixel(0, 1) & 0xFFFFFF, 0x204080u);
}

// Without a compositor the screen cannot blend: the window's shape keeps the pixels that are
// at least half opaque (alpha 255 − grey ≥ 128) and follows a new picture.
TEST(OverlayWindowTest, TheShapeHoldsEveryPixelThatShows) {
    OverlayWindow overlay(0, 0, 5, 3);
    // Before any picture nothing shows: the shape lies outside the window.
    overlay.Update();
    EXPECT_FALSE(overlay.mask().isEmpty());
    EXPECT_FALSE(overlay.mask().intersects(QRect(0, 0, 5, 3)));

    overlay.Pict = Picture::New(4, 2);
    overlay.Mask = Picture::New(4, 2);
    Graphics& m = overlay.Mask->Mask()->Graphics();
    // Mask columns: black (opaque), grey 127 (alpha 128), grey 128 (alpha 127), white
    // (transparent).
    m.ForeColor = RGB(0, 0, 0);
    m.FillRect(0, 0, 4, 2);
    m.ForeColor = RGB(127, 127, 127);
    m.FillRect(1, 0, 1, 2);
    m.ForeColor = RGB(128, 128, 128);
    m.FillRect(2, 0, 1, 2);
    m.ForeColor = RGB(255, 255, 255);
    m.FillRect(3, 0, 1, 2);
    overlay.Mask = PicturePtr(overlay.Mask, overlay.Mask->Mask());
    overlay.UpdateShow();
    const QRegion shape = overlay.mask();
    struct Point {
        int x, y;
        bool in;
    };
    // clang-format off
    const Point points[] = {
        {0, 0, true}, {1, 0, true}, {2, 0, false}, {3, 0, false},
        {0, 1, true}, {1, 1, true}, {2, 1, false}, {3, 1, false},
        {4, 0, false},  // right of the picture
        {0, 2, false},  // below it
    };
    // clang-format on
    for (const Point& p : points)
        EXPECT_EQ(shape.contains(QPoint(p.x, p.y)), p.in) << p.x << "," << p.y;
    EXPECT_EQ(overlay.Shape(), shape);

    // A new picture, opaque everywhere, gives a new shape at the next update.
    overlay.Mask = nullptr;
    overlay.Update();
    EXPECT_TRUE(overlay.mask().xored(QRegion(0, 0, 4, 2)).isEmpty());
    overlay.Close();
}

namespace {

// At 125 % to 175 % a logical row holds device rows of which the balloon paints only some,
// and at 200 % a rounded corner leaves part of a logical pixel transparent: the shape takes the
// painted device pixels only, so that none shows black without a compositor. Each case's mask
// is opaque in the rows named and transparent elsewhere; the logical cover is what a platform
// that takes no device pixels (offscreen here) gets.
struct ScaledShapeCase {
    const char* name;
    double ratio;
    int width, height;  // logical
    QRect opaqueRows;   // device pixels, the rest of the picture transparent
    QRect fainter;      // device pixels set to grey 200 (alpha 55) within opaqueRows
    QRect cleared;      // device pixels set to white within opaqueRows
    QRegion shape;      // device pixels
    QRect logicalCover;
};

class ScaledShapeTest : public ::testing::TestWithParam<ScaledShapeCase> {};

/// The region's rectangles, as "x,y wxh" one after another.
std::string Describe(const QRegion& region) {
    std::string text;
    for (const QRect& r : region)
        text += std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                std::to_string(r.width()) + "x" + std::to_string(r.height()) + "; ";
    return text;
}

/// Whether two regions hold the same pixels, however they are cut into rectangles.
bool Same(const QRegion& a, const QRegion& b) {
    return a.xored(b).isEmpty();
}

}  // namespace

TEST_P(ScaledShapeTest, TheShapeIsCutInDevicePixels) {
    const ScaledShapeCase& c = GetParam();
    OverlayWindow overlay(0, 0, c.width, c.height);
    overlay.Pict = Picture::New(c.width, c.height, c.ratio);
    PicturePtr carrier = Picture::New(c.width, c.height, c.ratio);
    QImage& grey = carrier->Mask()->Image();
    ASSERT_EQ(grey.size(), overlay.Pict->Image().size());
    const auto paint = [&grey](const QRect& r, int level) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x)
                grey.scanLine(y)[x] = static_cast<uchar>(level);
        }
    };
    paint(grey.rect(), 255);
    paint(c.opaqueRows, 0);
    paint(c.fainter, 200);
    paint(c.cleared, 255);
    overlay.Mask = PicturePtr(carrier, carrier->Mask());
    const QRegion shape = overlay.Shape();
    EXPECT_TRUE(Same(shape, c.shape)) << Describe(shape);
    const QRegion cover = OverlayWindow::LogicalCover(c.shape, c.ratio);
    EXPECT_TRUE(Same(cover, c.logicalCover)) << Describe(cover);
    overlay.UpdateShow();
    EXPECT_TRUE(Same(overlay.mask(), c.logicalCover)) << Describe(overlay.mask());
    overlay.Close();
}

// Device sides: 8 at 1.25 is 10 and 4 is 5; 8 at 1.5 is 12 and 4 is 6; 4 at 1.75 is 7; 4 at 2
// is 8. Covers: 4 device rows at 1.25 end at 4 / 1.25 = 3.2, so 4 logical rows; 5 at 1.5 end
// at 3.33, so 4; 5 at 1.75 end at 2.86, so 3; the corner rows' spans from x 1 at 1.25 and x 2
// at 2 start in logical column 0 and 1, and the rows below cover every column.
const ScaledShapeCase kScaledShapeCases[] = {
    // clang-format off
    {"LastDeviceRowUnpaintedAt125", 1.25, 8, 4, QRect(0, 0, 10, 4), QRect(), QRect(),
     QRegion(0, 0, 10, 4), QRect(0, 0, 8, 4)},
    {"LastDeviceRowUnpaintedAt150", 1.5, 8, 4, QRect(0, 0, 12, 5), QRect(), QRect(),
     QRegion(0, 0, 12, 5), QRect(0, 0, 8, 4)},
    {"TwoDeviceRowsUnpaintedAt175", 1.75, 4, 4, QRect(0, 0, 7, 5), QRect(), QRect(),
     QRegion(0, 0, 7, 5), QRect(0, 0, 4, 3)},
    {"FaintCornerPixelsAt200", 2.0, 4, 4, QRect(0, 0, 8, 8), QRect(1, 0, 1, 1), QRect(0, 0, 1, 1),
     QRegion(2, 0, 6, 1) + QRegion(0, 1, 8, 7), QRect(0, 0, 4, 4)},
    {"FaintCornerPixelAt125", 1.25, 4, 4, QRect(0, 0, 5, 5), QRect(0, 0, 1, 1), QRect(),
     QRegion(1, 0, 4, 1) + QRegion(0, 1, 5, 4), QRect(0, 0, 4, 4)},
    // clang-format on
};

INSTANTIATE_TEST_SUITE_P(Ratios, ScaledShapeTest, ::testing::ValuesIn(kScaledShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        Warnings().push_back(text.toStdString());
}

}  // namespace

// The offscreen platform, as Wayland's, sets no window opacity and warns at each call: a fade
// of a shown overlay is painted into its pixels and writes nothing.
TEST(OverlayWindowTest, WhereThePlatformSetsNoOpacityTheFadeIsPainted) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_TRUE(OverlayWindow::PaintsFade());
    OverlayWindow overlay(0, 0, 2, 1);
    overlay.Pict = Picture::New(2, 1);
    Graphics& g = overlay.Pict->Graphics();
    g.ForeColor = RGB(0x20, 0x40, 0x80);
    g.FillRect(0, 0, 2, 1);
    overlay.UpdateShow();
    Warnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    for (int step = 0; step <= 10; ++step)
        overlay.SetAlpha(step / 10.0);
    overlay.SetAlpha(0.5);
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    EXPECT_DOUBLE_EQ(overlay.windowOpacity(), 1.0);

    QImage screen(2, 1, QImage::Format_ARGB32);
    screen.fill(Qt::transparent);
    overlay.render(&screen, QPoint(), QRegion(), QWidget::DrawChildren);
    // Alpha 255 at opacity 0.5: Qt paints with 128 / 256 of it, 255 × 128 / 256 = 127.5,
    // so 127 or 128.
    EXPECT_NEAR(qAlpha(screen.pixel(0, 0)), 127.5, 0.5);
    EXPECT_NEAR(qAlpha(screen.pixel(1, 0)), 127.5, 0.5);
    overlay.Close();
}
