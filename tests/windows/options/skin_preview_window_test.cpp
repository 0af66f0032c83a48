#include "windows/options/skin_preview_window.h"

#include "app/ini_read_write.h"
#include "app/language.h"
#include "engine/picture/pictures.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "messages/messages.h"
#include "messages/run_once.h"
#include "platform/desktop/qt_measured.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/ui/keys.h"
#include "platform/ui/menu.h"
#include "support/scoped_env.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include <functional>
#include <string>
#include <vector>

namespace {

void SendMouse(QWidget& target, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(target.mapToGlobal(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

QRgb At(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

class SkinPreviewTest : public testsupport::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        Variables::outWidth = 640;
        Variables::outHeight = 480;
        Variables::Str_Line = {R"(<skin name="t" width="640" height="480">)",
                               R"(<logo>)",
                               R"(<pos x="20" y="10"/>)",
                               R"(<size width="1" height="50"/>)",
                               R"(</logo>)",
                               R"(<button action="close">)",
                               R"(<pos x="600" y="5"/>)",
                               R"(<size width="20" height="18"/>)",
                               R"(</button>)"};
        Variables::New_picture = platform::Picture::New(640, 480);
        auto& g = Variables::New_picture->Graphics();
        g.ForeColor = platform::RGB(0x00, 0x80, 0x00);
        g.FillRect(0, 0, 640, 480);
    }

    platform::ScopedScriptedPopups popups;
};

TEST_F(SkinPreviewTest, TakesTheOutputSizeAtTheScreensTopLeft) {
    auto& p = Skin_Preview_Window::OpenNew();
    EXPECT_EQ(p.Left(), 0);
    EXPECT_EQ(p.Top(), 0);
    EXPECT_EQ(p.Width(), 640);
    EXPECT_EQ(p.Height(), 480);
    EXPECT_EQ(p.Title(), "Skin Preview");
    // Logo height 50: width 50 x 177 / 43 = 205.8, fraction dropped.
    EXPECT_EQ(p.Logo, (std::array<std::int32_t, 5>{0, 20, 10, 205, 50}));
    EXPECT_EQ(p.Close_Area, (std::array<std::int32_t, 5>{0, 600, 5, 20, 18}));
}

TEST_F(SkinPreviewTest, PaintsThePictureAndTheRedLogoBoxFramedInBlack) {
    auto& p = Skin_Preview_Window::OpenNew();
    const QImage shot = p.Content()->grab().toImage();
    EXPECT_EQ(At(shot, 300, 300), 0x008000u);  // the output picture
    EXPECT_EQ(At(shot, 100, 40), 0xFF0000u);   // inside the box (20..224, 10..59)
    EXPECT_EQ(At(shot, 20, 30), 0x000000u);    // its left frame line
    EXPECT_EQ(At(shot, 224, 30), 0x000000u);   // right line: 20 + 205 - 1
    EXPECT_EQ(At(shot, 225, 30), 0x008000u);
    // The text starts at x 30 with its baseline at 22: black pixels lie above the baseline.
    bool text = false;
    for (int y = 12; y <= 22; ++y)
        for (int x = 30; x < 90; ++x)
            text = text || At(shot, x, y) == 0x000000u;
    EXPECT_TRUE(text);
    p.Show_Logo = false;
    const QImage plain = p.Content()->grab().toImage();
    EXPECT_EQ(At(plain, 100, 40), 0x008000u);
}

TEST_F(SkinPreviewTest, WithoutAnOutputPictureItPaintsWithoutFailing) {
    Variables::New_picture.reset();
    auto& p = Skin_Preview_Window::OpenNew();
    p.Show_Logo = false;
    const QImage shot = p.Content()->grab().toImage();
    EXPECT_EQ(shot.width(), 640);
}

TEST_F(SkinPreviewTest, TheCloseAreaIsInclusive) {
    struct Press {
        int x, y;
        bool closes;
    };
    // Close area x 600..620, y 5..23, both ends included.
    const Press presses[] = {{600, 5, true}, {620, 23, true}, {621, 10, false}, {610, 24, false}};
    for (const auto& press : presses) {
        QPointer<Skin_Preview_Window> p = &Skin_Preview_Window::OpenNew();
        SendMouse(*p, QEvent::MouseButtonPress, QPoint(press.x, press.y), Qt::LeftButton,
                  Qt::LeftButton);
        SendMouse(*p, QEvent::MouseButtonRelease, QPoint(press.x, press.y), Qt::LeftButton,
                  Qt::NoButton);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(p.isNull(), press.closes) << press.x << "," << press.y;
        if (p)
            p->platform::Window::Close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SkinPreviewTest, AContextualClickInTheCloseAreaOpensTheMenuAndNeverCloses) {
    QPointer<Skin_Preview_Window> p = &Skin_Preview_Window::OpenNew();
    popups->QueueChoice("Show Logo");
    SendMouse(*p, QEvent::MouseButtonPress, QPoint(605, 10), Qt::RightButton, Qt::RightButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(p.isNull());
    ASSERT_EQ(popups->shown.size(), 1u);
    const auto& rows = popups->shown[0].rows;
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text, "Close");
    EXPECT_EQ(rows[2].text, "Show Logo");
    EXPECT_TRUE(rows[2].checked);
    EXPECT_EQ(rows[3].tag, 3);
    EXPECT_FALSE(p->Show_Logo);
    // The check mark follows the box.
    popups->QueueChoice("Show Logo");
    SendMouse(*p, QEvent::MouseButtonPress, QPoint(300, 300), Qt::RightButton, Qt::RightButton);
    ASSERT_EQ(popups->shown.size(), 2u);
    EXPECT_FALSE(popups->shown[1].rows[2].checked);
    EXPECT_TRUE(p->Show_Logo);
}

TEST_F(SkinPreviewTest, ADragMovesTheWindowByThePointersMovementAndInitialPositionResets) {
    auto& p = Skin_Preview_Window::OpenNew();
    SendMouse(p, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(p.MouseCursor(), platform::SystemCursor::ArrowAllDirections);
    SendMouse(p, QEvent::MouseMove, QPoint(130, 90), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(p.Left(), 30);
    EXPECT_EQ(p.Top(), -10);
    SendMouse(p, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(p.MouseCursor(), platform::SystemCursor::StandardPointer);
    popups->QueueChoice("Initial Position");
    SendMouse(p, QEvent::MouseButtonPress, QPoint(300, 300), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(p.Left(), 0);
    EXPECT_EQ(p.Top(), 0);
}

TEST_F(SkinPreviewTest, ALogoOnTheLastLineAndALargerThanScreenPreviewOpenAllTheSame) {
    Variables::outWidth = 5000;
    Variables::outHeight = 3000;
    Variables::Str_Line = {R"(<skin>)", R"(<logo>)"};
    auto& p = Skin_Preview_Window::OpenNew();
    EXPECT_EQ(p.Width(), 5000);
    EXPECT_EQ(p.Height(), 3000);
    EXPECT_EQ(p.Logo, (std::array<std::int32_t, 5>{0, 0, 0, 0, 0}));
}

// Where the desktop moves windows, a drag hands the move to it, once, and a press alone never
// does: a window manager's move begun at a tap (press and release 1 ms apart) would follow the
// pointer with no button held until the next click, which would only end the move.
TEST_F(SkinPreviewTest, WhereTheDesktopMovesWindowsADragNotAPressHandsItTheMove) {
    struct Step {
        QEvent::Type type;
        QPoint at;
    };
    struct Case {
        const char* rule;
        std::vector<Step> steps;
        int moves;
    };
    const QEvent::Type press = QEvent::MouseButtonPress;
    const QEvent::Type move = QEvent::MouseMove;
    const QEvent::Type release = QEvent::MouseButtonRelease;
    // clang-format off
    const Case cases[] = {
        {"a click that never moves starts no move",
         {{press, {100, 100}}, {release, {100, 100}}}, 0},
        {"a motion to the press's own point is no drag",
         {{press, {100, 100}}, {move, {100, 100}}, {release, {100, 100}}}, 0},
        {"a drag starts the desktop's move once",
         {{press, {100, 100}}, {move, {130, 90}}, {move, {160, 80}}}, 1},
        {"each drag starts its own, a click between them none",
         {{press, {100, 100}}, {move, {130, 90}},
          {press, {50, 50}}, {release, {50, 50}},
          {press, {50, 50}}, {move, {51, 50}}}, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        int moves = 0;
        const auto previous = platform::Window::SetSystemMove([&moves](platform::Window&) {
            ++moves;
            return true;
        });
        QPointer<Skin_Preview_Window> p = &Skin_Preview_Window::OpenNew();
        for (const Step& step : c.steps) {
            const Qt::MouseButton button = step.type == move ? Qt::NoButton : Qt::LeftButton;
            const Qt::MouseButtons held = step.type == release ? Qt::NoButton : Qt::LeftButton;
            SendMouse(*p, step.type, step.at, button, held);
        }
        EXPECT_EQ(moves, c.moves);
        // The desktop moves the window, or nothing does: it never follows by itself.
        EXPECT_EQ(p->Left(), 0);
        EXPECT_EQ(p->Top(), 0);
        // The next click does what it says: the close area closes, with no move.
        SendMouse(*p, press, QPoint(605, 10), Qt::LeftButton, Qt::LeftButton);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(p.isNull());
        EXPECT_EQ(moves, c.moves);
        platform::Window::SetSystemMove(previous);
    }
}

// A preview taller than the screen: where the desktop keeps the window's top on the screen,
// its lower rows come into view by scrolling the picture inside the window.
TEST_F(SkinPreviewTest, APreviewLargerThanTheScreenScrollsToItsEveryPart) {
    ScopedEnv screen{"MALVOREN_SCREEN", "1920x1080"};
    Variables::outWidth = 1920;
    Variables::outHeight = 1440;
    Variables::Str_Line = {R"(<skin name="t" width="1920" height="1440">)",
                           R"(<button action="close">)", R"(<pos x="1800" y="1400"/>)",
                           R"(<size width="20" height="20"/>)", R"(</button>)"};
    // Green above row 1000 of the skin, blue from it.
    Variables::New_picture = platform::Picture::New(1920, 1440);
    auto& g = Variables::New_picture->Graphics();
    g.ForeColor = platform::RGB(0x00, 0x80, 0x00);
    g.FillRect(0, 0, 1920, 1000);
    g.ForeColor = platform::RGB(0x00, 0x00, 0xFF);
    g.FillRect(0, 1000, 1920, 440);
    QPointer<Skin_Preview_Window> p = &Skin_Preview_Window::OpenNew();
    p->Show_Logo = false;
    EXPECT_EQ(At(p->Content()->grab().toImage(), 10, 700), 0x008000u);

    const auto wheel = [&p](int notches) {
        // A notch towards the user is −120 eighths of a degree: one step down.
        QWheelEvent event(QPointF(10, 10), QPointF(p->mapToGlobal(QPoint(10, 10))), QPoint(),
                          QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(p.data(), &event);
    };
    const auto key = [&p](Qt::Key k) {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(p.data(), &event);
    };
    struct Step {
        const char* rule;
        std::function<void()> act;
        int scrollY;
    };
    // The window has 1440 − 1080 = 360 rows beyond the screen, and no column.
    const Step steps[] = {
        {"AWheelStepScrolls40", [&] { wheel(1); }, 40},
        {"ArrowDownScrolls40More", [&] { key(Qt::Key_Down); }, 80},
        {"ScrollingStopsAtTheLastRow", [&] { wheel(20); }, 360},
        {"NothingToScrollAcross", [&] { key(Qt::Key_Right); }, 360},
        {"HomeGoesBack", [&] { key(Qt::Key_Home); }, 0},
        {"EndGoesToTheLastRow", [&] { key(Qt::Key_End); }, 360},
        {"HomeAfterEndGoesBack", [&] { key(Qt::Key_Home); }, 0},
        {"ScrollingUpStopsAtTheTop", [&] { key(Qt::Key_Up); }, 0},
        {"PageDownScrollsAScreenAtMost", [&] { key(Qt::Key_PageDown); }, 360},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.rule);
        step.act();
        EXPECT_EQ(p->ScrollY(), step.scrollY);
        EXPECT_EQ(p->ScrollX(), 0);
    }
    // Row 700 of the window now shows row 700 + 360 = 1060 of the skin.
    EXPECT_EQ(At(p->Content()->grab().toImage(), 10, 700), 0x0000FFu);
    // The skin's close button, at rows 1400 to 1420, lies at 1040 to 1060 of the window.
    SendMouse(*p, QEvent::MouseButtonPress, QPoint(1810, 1045), Qt::LeftButton, Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
}

// Two monitors, the primary on the right with a panel atop: the preview opens at the primary's
// usable top left, and "Initial Position" puts it back there.
TEST_F(SkinPreviewTest, ItOpensAndGoesBackToTheMainScreensUsableOrigin) {
    ScopedEnv screens{"MALVOREN_SCREENS", "1920x1080+1280+0,1280x1024+0+0"};
    auto& p = Skin_Preview_Window::OpenNew();
    EXPECT_EQ(p.Left(), 1280);
    EXPECT_EQ(p.Top(), 0);
    SendMouse(p, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    SendMouse(p, QEvent::MouseMove, QPoint(130, 90), Qt::NoButton, Qt::LeftButton);
    SendMouse(p, QEvent::MouseButtonRelease, QPoint(130, 90), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(p.Left(), 1310);
    popups->QueueChoice("Initial Position");
    SendMouse(p, QEvent::MouseButtonPress, QPoint(300, 300), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(p.Left(), 1280);
    EXPECT_EQ(p.Top(), 0);
}

// A skin wider than the screen, scrolled to its right edge, then dragged left: the range
// shrinks with the window's place, so the skin's edge stays at the screen's and no empty band
// past it comes into view.
TEST_F(SkinPreviewTest, AfterADragTheRangeFollowsThePlace) {
    ScopedEnv screen{"MALVOREN_SCREEN", "1280x800"};
    Variables::outWidth = 1600;
    Variables::outHeight = 800;
    auto& p = Skin_Preview_Window::OpenNew();
    const auto key = [&p](Qt::Key k) {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&p, &event);
    };
    for (int i = 0; i < 10; ++i)
        key(Qt::Key_Right);
    EXPECT_EQ(p.ScrollX(), 320);  // 1600 − 1280
    // Dragged 100 to the left: 1500 − 1280 = 220 left to scroll.
    SendMouse(p, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton, Qt::LeftButton);
    SendMouse(p, QEvent::MouseMove, QPoint(0, 100), Qt::NoButton, Qt::LeftButton);
    SendMouse(p, QEvent::MouseButtonRelease, QPoint(0, 100), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(p.Left(), -100);
    EXPECT_EQ(p.ScrollX(), 220);
    key(Qt::Key_Right);
    EXPECT_EQ(p.ScrollX(), 220);
    // Home and End go to the range's two ends across too: End to the skin's right edge.
    key(Qt::Key_Home);
    EXPECT_EQ(p.ScrollX(), 0);
    key(Qt::Key_End);
    EXPECT_EQ(p.ScrollX(), 220);
    EXPECT_EQ(p.ScrollY(), 0);  // 800 rows on an 800-row screen: none beyond it
}

// A 1600 × 1200 skin on a 1280 × 720 screen (a 1920 × 1080 monitor at 150 %, in Qt's pixels),
// the window as it would be at each ratio: End scrolls to the skin's last column and row and
// no further, Home back to its first, both counted in the skin's pixels.
TEST_F(SkinPreviewTest, AtEveryRatioEndStopsAtTheSkinsLastColumnAndRow) {
    ScopedEnv screen{"MALVOREN_SCREEN", "1280x720"};
    Variables::outWidth = 1600;
    Variables::outHeight = 1200;
    struct Case {
        const char* rule;
        double ratio;
        QSize window;
        int endX, endY;
        int wheelStep;
    };
    // clang-format off
    const Case cases[] = {
        // 1600 − 1280 = 320 across, 1200 − 720 = 480 down.
        {"AtOne",  1.0,  {1600, 1200}, 320, 480, 40},
        // 1280 × 960 (1600 × 1200 device pixels): all columns in view; 720 × 1.25 = 900 rows,
        // 1200 − 900 = 300. A step of 40 is 50 skin pixels.
        {"At125",  1.25, {1280, 960},  0,   300, 50},
        // 1067 × 1.5 = 1600.5 would round to 1601: 1066 (1599 device pixels), one column left
        // to scroll; 800 × 1.5 = 1200; 720 × 1.5 = 1080 rows in view, 1200 − 1080 = 120.
        {"At15",   1.5,  {1066, 800},  1,   120, 60},
        // 914 × 1.75 = 1599.5 rounds to 1600; 686 × 1.75 = 1200.5 would round to 1201: 685
        // rows, 1198.75 rounding to 1199, all in view: one row left to scroll.
        {"At175",  1.75, {914, 685},   0,   1,   70},
        // 800 × 600, wholly in view: nothing to scroll.
        {"At2",    2.0,  {800, 600},   0,   0,   80},
    };
    // clang-format on
    auto& p = Skin_Preview_Window::OpenNew();
    const auto key = [&p](Qt::Key k) {
        QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&p, &event);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        p.FollowScreen(c.ratio);
        EXPECT_EQ(p.size(), c.window);
        key(Qt::Key_End);
        EXPECT_EQ(p.ScrollX(), c.endX);
        EXPECT_EQ(p.ScrollY(), c.endY);
        // Scrolling on stays at the edge.
        key(Qt::Key_Right);
        key(Qt::Key_PageDown);
        EXPECT_EQ(p.ScrollX(), c.endX);
        EXPECT_EQ(p.ScrollY(), c.endY);
        key(Qt::Key_Home);
        EXPECT_EQ(p.ScrollX(), 0);
        EXPECT_EQ(p.ScrollY(), 0);
        if (c.endY >= c.wheelStep) {
            key(Qt::Key_Down);
            EXPECT_EQ(p.ScrollY(), c.wheelStep);
            key(Qt::Key_Home);
        }
    }
}

// Dragged from a monitor at 200 % to one at 100 %, the preview of a 1600 × 1200 skin is 800 ×
// 600 of Qt's pixels there, which would halve the skin: it takes 1600 × 1200 again, and
// back on the first monitor 800 × 600, the scroll kept within each range.
TEST_F(SkinPreviewTest, AChangeOfTheScreensRatioResizesThePreview) {
    ScopedEnv screen{"MALVOREN_SCREEN", "1280x1024"};
    Variables::outWidth = 1600;
    Variables::outHeight = 1200;
    auto& p = Skin_Preview_Window::OpenNew();
    p.FollowScreen(2.0);
    EXPECT_EQ(p.size(), QSize(800, 600));  // 1600 / 2, 1200 / 2
    EXPECT_EQ(p.SkinPixelsPerWindowPixel(), 2.0);
    // Nothing beyond the screen at 200 %: nothing to scroll.
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(&p, &end);
    EXPECT_EQ(p.ScrollY(), 0);
    // The offscreen screen is at 100 %: the window's own screen change reads that ratio.
    QEvent change(platform::kQtScreenChange);
    QApplication::sendEvent(&p, &change);
    EXPECT_EQ(p.SkinPixelsPerWindowPixel(), 1.0);
    EXPECT_EQ(p.size(), QSize(1600, 1200));
    QApplication::sendEvent(&p, &end);
    EXPECT_EQ(p.ScrollX(), 320);  // 1600 − 1280
    EXPECT_EQ(p.ScrollY(), 176);  // 1200 − 1024
    // Back at 200 %: the scroll goes back within the range, which is empty.
    p.FollowScreen(2.0);
    EXPECT_EQ(p.size(), QSize(800, 600));
    EXPECT_EQ(p.ScrollX(), 0);
    EXPECT_EQ(p.ScrollY(), 0);
}

TEST_F(SkinPreviewTest, InitialPositionAlsoScrollsBackToTheTop) {
    ScopedEnv screen{"MALVOREN_SCREEN", "640x400"};
    auto& p = Skin_Preview_Window::OpenNew();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&p, &end);
    EXPECT_EQ(p.ScrollY(), 80);  // 480 − 400
    popups->QueueChoice("Initial Position");
    SendMouse(p, QEvent::MouseButtonPress, QPoint(300, 300), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(p.ScrollY(), 0);
    EXPECT_EQ(p.Left(), 0);
    EXPECT_EQ(p.Top(), 0);
}

}  // namespace
