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
