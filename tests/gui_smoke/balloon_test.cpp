// The tooltip balloon on a screen at a fractional or double scale (Qt's scale factor from the
// test's registration), on an X server without a compositor, where a window's transparent
// pixels inside its shape show black. The shot of the screen under the balloon is written to the
// build tree's "rendered" folder for a person to look at.
#include "kit/toggles/ui_tooltip.h"
#include "platform/widgets/window.h"
#include "support/busy_machine.h"
#include "support/inspection.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <string>

namespace {

constexpr QRgb kBehind = 0xD8E0E8;

/// A light window for the balloon to stand over, so that a black pixel stands out.
class LightWindow : public platform::Window {
protected:
    void Layout() override {
        SetTitle("balloon");
        SetLeft(101);
        SetTop(101);
        SetWidth(480);
        SetHeight(300);
        SetHasBackColor(true);
        SetBackColor(platform::RGB(0xD8, 0xE0, 0xE8));
    }
};

std::string Percent() {
    return std::to_string(static_cast<int>(std::lround(qApp->devicePixelRatio() * 100)));
}

}  // namespace

// Every device pixel the balloon leaves (mostly) transparent shows the window beneath: none of
// the rows under the balloon and none of the corners' pixels, which a shape cut in logical
// pixels showed black.
TEST(BalloonSmoke, WhatTheBalloonLeavesTransparentShowsTheWindowBeneath) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run me under xvfb-run";
    const double ratio = qApp->devicePixelRatio();
    ASSERT_GT(ratio, 1.0);
    auto* w = new LightWindow;
    w->Build();
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, testsupport::kBusyMachineWaitMs));

    UI_Tooltip balloon(1, 1, 1, 1, true, true);
    balloon.SetOwner(w);
    const QPoint centre = w->mapToGlobal(QPoint(240, 200));
    balloon.Show("Sorry, the browser resize cannot decrease the browser height under 245 pixels.",
                 centre.x(), centre.y(), 300, 200, true, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return balloon.Alpha() >= 1.0; }));
    ASSERT_FALSE(testsupport::Screenshot(balloon).isNull());
    const QImage composed = balloon.ComposedImage();
    ASSERT_DOUBLE_EQ(composed.devicePixelRatio(), ratio);

    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // Qt puts a window at its logical position times the ratio, rounded.
    const QPoint origin(static_cast<int>(std::lround(balloon.x() * ratio)),
                        static_cast<int>(std::lround(balloon.y() * ratio)));
    const QRect area(origin, composed.size());
    ASSERT_TRUE(screen.rect().contains(area));
    testsupport::SaveForInspection(screen.copy(area.adjusted(-4, -4, 4, 4)), "balloon_" + Percent(),
                                   4);
    int transparent = 0;
    int wrong = 0;
    std::string first;
    for (int y = 0; y < composed.height(); ++y) {
        for (int x = 0; x < composed.width(); ++x) {
            if (qAlpha(composed.pixel(x, y)) >= 128)
                continue;
            ++transparent;
            const QRgb shown = screen.pixel(origin.x() + x, origin.y() + y) & 0xFFFFFF;
            if (shown != kBehind && wrong++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + ": " +
                        QString::number(shown, 16).toStdString();
        }
    }
    EXPECT_GT(transparent, 0) << "the rounded corners and the pointer's sides";
    EXPECT_EQ(wrong, 0) << "first at " << first;
    balloon.Close();
    w->Close();
}
