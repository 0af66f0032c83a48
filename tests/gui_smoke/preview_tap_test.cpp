// The full-size preview under a real window manager (openbox, which moves a window for a
// program that asks): a tap, a press and release with no time between them, leaves the preview
// where it is and the next click on its close area closes it; a drag still moves it.
#include "engine/picture/pictures.h"
#include "engine/xml/variables.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "support/inspection.h"
#include "support/screenshot.h"
#include "windows/options/skin_preview_window.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include <string>

namespace {

// A bound for a busy machine, never a promise of time.
constexpr int kBoundMs = 60000;

class PreviewTapSmokeTest : public testsupport::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "not on X";
        // A skin of 400 x 300 whose close button is at 360, 10, 20 x 18.
        Variables::outWidth = 400;
        Variables::outHeight = 300;
        Variables::Str_Line = {R"(<skin name="t" width="400" height="300">)",
                               R"(<button action="close">)", R"(<pos x="360" y="10"/>)",
                               R"(<size width="20" height="18"/>)", R"(</button>)"};
        Variables::New_picture = platform::Picture::New(400, 300);
        auto& g = Variables::New_picture->Graphics();
        g.ForeColor = platform::RGB(0x00, 0x80, 0x00);
        g.FillRect(0, 0, 400, 300);
    }

    // Runs xdotool with `arguments`, its events then waiting in the program's queue.
    static void Xdotool(const QStringList& arguments) {
        QProcess xdotool;
        xdotool.start("xdotool", arguments);
        ASSERT_TRUE(xdotool.waitForFinished(kBoundMs)) << "xdotool did not end";
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }

    // The preview, shown and painted, its place taken from the server.
    static QPointer<Skin_Preview_Window> Open() {
        QPointer<Skin_Preview_Window> p = &Skin_Preview_Window::OpenNew();
        EXPECT_FALSE(testsupport::Screenshot(*p).isNull());
        return p;
    }

    // "mousemove x y" for xdotool, to a point on the screen.
    static QStringList Point(QPoint at) {
        return {"mousemove", QString::number(at.x()), QString::number(at.y())};
    }

    // Clicks the close area of the preview whose content stands at `origin` (the area's middle:
    // 370, 19) and waits for the window to go.
    static bool ClosesAtItsCloseArea(QPointer<Skin_Preview_Window>& p, QPoint origin) {
        Xdotool(Point(origin + QPoint(370, 19)) + QStringList{"click", "1"});
        return QTest::qWaitFor(
            [&p] {
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return p.isNull();
            },
            kBoundMs);
    }
};

TEST_F(PreviewTapSmokeTest, ATapLeavesThePreviewInPlaceAndTheNextClickCloses) {
    // Several taps, each on a new preview. The press and its release both wait in the program's
    // queue before it handles the press, as on a busy machine: a move begun at the press would
    // come to the window manager after the release, and it would move the preview with the
    // pointer until the next click, which would only end the move.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QPointer<Skin_Preview_Window> p = Open();
        ASSERT_TRUE(p);
        const QPoint before = p->mapToGlobal(QPoint(0, 0));
        Xdotool(Point(before + QPoint(200, 150)) + QStringList{"mousedown", "1", "mouseup", "1"});
        // The pointer goes on with no button held.
        Xdotool(Point(before + QPoint(260, 200)));
        if (round == 0) {
            const QImage shot = testsupport::Screenshot(*p);
            testsupport::SaveForInspection(shot, "preview_after_a_tap");
        }
        ASSERT_TRUE(ClosesAtItsCloseArea(p, before))
            << "the click on the close area did not close it";
    }
}

TEST_F(PreviewTapSmokeTest, ADragMovesThePreviewThroughTheWindowManager) {
    int moves = 0;
    const auto previous = platform::Window::SetSystemMove([&moves](platform::Window& window) {
        ++moves;
        return window.windowHandle() && window.windowHandle()->startSystemMove();
    });
    QPointer<Skin_Preview_Window> p = Open();
    ASSERT_TRUE(p);
    const QPoint before = p->mapToGlobal(QPoint(0, 0));
    // Pressed at 200, 150 and moved 15, 10 with the button held: the window manager's move
    // starts there, from the motion's point.
    Xdotool(Point(before + QPoint(200, 150)) + QStringList{"mousedown", "1"});
    Xdotool(Point(before + QPoint(215, 160)));
    ASSERT_TRUE(QTest::qWaitFor([&moves] { return moves == 1; }, kBoundMs));
    // Then 45, 30 further, and the release: the window moves by those.
    for (int step = 1; step <= 3; ++step)
        Xdotool(Point(before + QPoint(215 + 15 * step, 160 + 10 * step)));
    Xdotool({"mouseup", "1"});
    const QPoint expected = before + QPoint(45, 30);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return p && p->mapToGlobal(QPoint(0, 0)) == expected; }, kBoundMs))
        << "at " << p->mapToGlobal(QPoint(0, 0)).x() << ", " << p->mapToGlobal(QPoint(0, 0)).y()
        << ", not " << expected.x() << ", " << expected.y();
    EXPECT_EQ(moves, 1);
    ASSERT_TRUE(ClosesAtItsCloseArea(p, expected));
    platform::Window::SetSystemMove(previous);
}

}  // namespace
