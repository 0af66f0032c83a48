// Runs under a real X server without a compositor (xvfb-run): a refusal balloon over the main
// window, read from the screen by another program. Outside the balloon and its pointer the
// window beneath must show, not the black of an unblended translucent window.
#include "kit/toggles/ui_tooltip.h"
#include "platform/ui/dialogs.h"
#include "support/busy_machine.h"
#include "support/inspection.h"
#include "support/screen_from_outside.h"
#include "windows/main/main_window.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

UI_Tooltip* ShownBalloon() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* tip = dynamic_cast<UI_Tooltip*>(w); tip && tip->isVisible())
            return tip;
    }
    return nullptr;
}

std::string Hex(QRgb c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06X", c & 0xFFFFFFu);
    return buf;
}

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 3 && std::abs(qGreen(a) - qGreen(b)) <= 3 &&
           std::abs(qBlue(a) - qBlue(b)) <= 3;
}

// The screen read from outside once it shows `state` and stands still: two reads in a row
// agree, the loop served between them so that the window paints. Null after the bound of a busy
// machine.
QImage ScreenOnceItShows(const std::function<bool(const QImage&)>& state) {
    QImage last;
    QElapsedTimer sinceRead;
    sinceRead.start();
    const bool shows = testsupport::WaitUntil([&] {
        if (sinceRead.elapsed() < 50)
            return false;
        QImage screen = testsupport::ScreenFromOutside();
        sinceRead.start();
        const bool settled = !screen.isNull() && state(screen) && screen == last;
        last = std::move(screen);
        return settled;
    });
    return shows ? last : QImage();
}

class BalloonSmoke : public testsupport::MainWindowFixture {
protected:
    BalloonSmoke()
        : MainWindowFixture(Opening::ByTest) {}
};

TEST_F(BalloonSmoke, ARefusalBalloonShowsOnlyItselfOverTheWindow) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    fs::create_directories(temp / "cfg" / "Malvoren Tool");
    temp.Write("cfg/Malvoren Tool/Config.ini", "[Params]\nRunOnce=1*\n");

    MainWindow& window = MainWindow::Instance();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testsupport::kBusyMachineWaitMs));
    ASSERT_FALSE(testsupport::ScreenFromOutside().isNull())
        << "ImageMagick's import is missing or failed";

    // "Do the Job" with nothing chosen is refused with a balloon at the input "...".
    window.Job_Button_Action();
    UI_Tooltip* tip = ShownBalloon();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tip, testsupport::kBusyMachineWaitMs));
    // Held up while the screen is read, however slowly that goes: shown for five seconds, it
    // would fade out and close on its own (the kit's tests check the fade).
    tip->FadeTimer()->SetMode(platform::Timer::kModeOff);
    tip->SetAlpha(1);
    const QRect at = tip->geometry();
    // Two points inside the balloon (see the table below): painted there, it is on the
    // screen. Without a compositor its fade-in's opacity does nothing.
    const QPoint nearTheTop = at.topLeft() + QPoint(at.width() / 2, 3);
    const QPoint insideThePointer =
        at.topLeft() + QPoint((at.width() - 11) / 2 + 5, at.height() - 8 + 1);
    const auto balloonShown = [&](const QImage& screen) {
        return Near(screen.pixel(nearTheTop), 0x474F59) &&
               Near(screen.pixel(insideThePointer), 0x313338);
    };
    const QImage withBalloon = ScreenOnceItShows(balloonShown);
    ASSERT_FALSE(withBalloon.isNull()) << "the balloon never showed on the screen";

    // The same screen without the balloon: the window beneath, with whatever the refusal
    // changed in it (the page, the focus), painted again where the balloon was.
    window.HideToolTip();
    const QImage beneath = ScreenOnceItShows(
        [&](const QImage& screen) { return !Near(screen.pixel(nearTheTop), 0x474F59); });
    ASSERT_FALSE(beneath.isNull()) << "the balloon stayed on the screen";
    testsupport::SaveForInspection(withBalloon.copy(at.adjusted(-40, -40, 40, 40)),
                                   "balloon_over_main_window", 3);
    testsupport::SaveForInspection(beneath.copy(at.adjusted(-40, -40, 40, 40)), "balloon_beneath",
                                   3);
    testsupport::SaveForInspection(withBalloon, "balloon_whole_screen");

    // The balloon stands over the main window, so that what it must not hide is the window.
    ASSERT_TRUE(window.frameGeometry().contains(at)) << "balloon outside the window";

    const int w = at.width();
    const int h = at.height() - 8;  // the window is the balloon plus the pointer's 8 rows
    const int pointerLeft = (w - 11) / 2;
    struct Point {
        const char* name;
        int x, y;
        QRgb balloon;  // the balloon's colour there, 0 where the window beneath must show
    };
    // Balloon colours: the inner gradient starts at 0x474F59 in its top row (row 1 of the
    // window; row 3 is 2/46 of the way to 0x313338, still within 2 levels), the pointer is
    // 0x313338 between its slanted edges (its row 3, window row h + 1, where its light inner
    // lines are still 2 pixels to either side).
    // clang-format off
    const Point points[] = {
        {"TopLeftCorner",     0,                0,     0},
        {"TopRightCorner",    w - 1,            0,     0},
        {"BottomLeftCorner",  0,                h - 1, 0},
        {"BottomRightCorner", w - 1,            h - 1, 0},
        {"LeftOfThePointer",  pointerLeft - 2,  h + 2, 0},
        {"RightOfThePointer", pointerLeft + 12, h + 2, 0},
        {"BesideTheTip",      pointerLeft,      h + 5, 0},
        {"BelowTheTip",       pointerLeft + 5,  h + 7, 0},
        {"NearTheTop",        w / 2,            3,     0x474F59},
        {"InsideThePointer",  pointerLeft + 5,  h + 1, 0x313338},
    };
    // clang-format on
    for (const Point& p : points) {
        const QPoint s = at.topLeft() + QPoint(p.x, p.y);
        const QRgb shown = withBalloon.pixel(s);
        const QRgb under = beneath.pixel(s);
        if (p.balloon != 0) {
            EXPECT_TRUE(Near(shown, p.balloon)) << p.name << " " << Hex(shown);
            EXPECT_NE(Hex(shown), Hex(under)) << p.name;
        } else {
            EXPECT_EQ(Hex(shown), Hex(under)) << p.name;
        }
    }
    delete &window;
}

}  // namespace
