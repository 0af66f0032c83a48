// Kit controls and the option dialogs on a screen at a fractional scale (Qt's scale factor from
// the test's registration: 1.25 or 1.5). A control whose left or top edge falls between device
// pixels keeps every rim: its first and last columns and rows on the screen are its border.
// The preview scrolled to End shows the skin's last column and row on the screen's last pixels.
// Each window is taken from the display and written to the build tree's "rendered" folder.
#include "engine/picture/pictures.h"
#include "engine/xml/variables.h"
#include "gui_smoke/edged_skin.h"
#include "kit/buttons/ui_button.h"
#include "kit/buttons/ui_popupmenu.h"
#include "kit/text/ui_colorpicker.h"
#include "kit/toggles/ui_checkbox.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/widgets/window.h"
#include "support/busy_machine.h"
#include "support/inspection.h"
#include "support/screenshot.h"
#include "windows/info/about_window.h"
#include "windows/options/browser_options_window.h"
#include "windows/options/settings_window.h"
#include "windows/options/skin_preview_window.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <string>

namespace {

constexpr QRgb kRim = 0x202224;

QRgb At(const QImage& shot, int x, int y) {
    return shot.pixel(x, y) & 0xFFFFFF;
}

std::string Percent() {
    return std::to_string(static_cast<int>(std::lround(qApp->devicePixelRatio() * 100)));
}

/// Buttons and a pop-up at odd and even logical origins: at 150 % an odd origin is half a
/// device pixel.
class RimWindow : public platform::Window {
public:
    UI_Button* odd = nullptr;
    UI_Button* even = nullptr;
    UI_PopupMenu* popup = nullptr;

protected:
    void Layout() override {
        SetTitle("rims");
        SetWidth(300);
        SetHeight(120);
        SetHasBackColor(true);
        SetBackColor(platform::RGB(0x33, 0x35, 0x38));
        const auto button = [this](int left, int top, const char* caption) {
            return &AddControl<UI_Button>(this, [=](UI_Button& b) {
                b.SetLeft(left);
                b.SetTop(top);
                b.SetWidth(88);
                b.SetHeight(29);
                b.SetCaption(caption);
            });
        };
        odd = button(11, 11, "Odd");
        even = button(120, 10, "Even");
        popup = &AddControl<UI_PopupMenu>(this, [](UI_PopupMenu& p) {
            p.SetLeft(111);
            p.SetTop(61);
            p.SetWidth(103);
            p.SetHeight(29);
        });
    }
};

/// The device rows and columns of `control` on the shot: from its rounded start to its rounded
/// end, as the display gives them to it.
QRect DeviceRect(QWidget& window, QWidget& control) {
    const double r = qApp->devicePixelRatio();
    const QPoint at = control.mapTo(&window, QPoint(0, 0));
    const int left = static_cast<int>(std::lround(at.x() * r));
    const int top = static_cast<int>(std::lround(at.y() * r));
    const int right = static_cast<int>(std::lround((at.x() + control.width()) * r));
    const int bottom = static_cast<int>(std::lround((at.y() + control.height()) * r));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

class FractionalSmoke : public testsupport::MainWindowFixture {
protected:
    FractionalSmoke()
        : MainWindowFixture(Opening::ByTest) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run me under xvfb-run";
        ASSERT_GT(qApp->devicePixelRatio(), 1.0);
    }

    static QImage Take(QWidget& window, const std::string& name) {
        const QImage shot = testsupport::Screenshot(window);
        EXPECT_FALSE(shot.isNull()) << name;
        testsupport::SaveForInspection(shot, name + "_" + Percent(), 3);
        return shot;
    }
};

TEST_F(FractionalSmoke, EveryRimOfAControlIsOnTheScreen) {
    auto* w = new RimWindow;
    w->Build();
    // Faces as wide as the controls, as the windows set their buttons.
    w->odd->MyStyle.WidthMode = 0;
    w->even->MyStyle.WidthMode = 0;
    w->popup->AddRow("English");
    w->popup->SetListIndex(0);
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, testsupport::kBusyMachineWaitMs));
    const QImage shot = Take(*w, "fractional_rims");
    for (QWidget* control : {static_cast<QWidget*>(w->odd), static_cast<QWidget*>(w->even),
                             static_cast<QWidget*>(w->popup)}) {
        const QRect d = DeviceRect(*w, *control);
        SCOPED_TRACE(control->mapTo(w, QPoint(0, 0)).x());
        // Away from the rounded corners: the middle of each edge. The buttons and the pop-up
        // have no shadow in the built-in looks, so the bottom row is the rim too.
        const int midX = d.center().x();
        const int midY = d.center().y();
        EXPECT_EQ(At(shot, d.left(), midY), kRim) << "left";
        EXPECT_EQ(At(shot, d.right(), midY), kRim) << "right";
        EXPECT_EQ(At(shot, midX, d.top()), kRim) << "top";
        EXPECT_EQ(At(shot, midX, d.bottom()), kRim) << "bottom";
    }
    w->Close();
}

// A 1600 × 1200 skin, blue with its last column and row red, in the preview at End: on the
// screen's own pixels the window's last column and the screen's last row show the red ones,
// and no column or row of background lies past them.
TEST_F(FractionalSmoke, ThePreviewAtEndShowsTheSkinsLastColumnAndRow) {
    constexpr QRgb kSkinRed = 0xFF0000;
    constexpr QRgb kSkinBlue = 0x0000FF;
    guismoke::MakeEdgedSkin();
    struct Case {
        const char* percent;
        QSize window;  // in Qt's pixels
        int endX, endY;
        int lastColumn;  // the window's last device column on the screen
    };
    // The screen is 1920 × 1080 device pixels.
    const Case cases[] = {
        // 1600 / 1.25 = 1280, 1200 / 1.25 = 960 (1600 × 1200 device pixels); 1080 rows on
        // the screen: End scrolls 1200 − 1080 = 120, nothing across.
        {"125", {1280, 960}, 0, 120, 1599},
        // 1067 × 1.5 = 1600.5 would round to 1601: 1066 (1599 device pixels), one column to
        // scroll; 800 rows (1200), 1200 − 1080 = 120 to scroll.
        {"150", {1066, 800}, 1, 120, 1598},
    };
    const Case* c = nullptr;
    for (const Case& row : cases)
        c = Percent() == row.percent ? &row : c;
    ASSERT_NE(c, nullptr) << Percent();
    auto& preview = Skin_Preview_Window::OpenNew();
    preview.Show_Logo = false;
    EXPECT_EQ(preview.size(), c->window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview, testsupport::kBusyMachineWaitMs));
    QTest::keyClick(&preview, Qt::Key_End);
    EXPECT_EQ(preview.ScrollX(), c->endX);
    EXPECT_EQ(preview.ScrollY(), c->endY);
    // The window reaches past the screen's foot: the whole screen is taken, the window at its
    // top left. Waits until the display shows the scrolled picture: the screen's last row red.
    QImage shot;
    const bool scrolled = testsupport::WaitUntil([&] {
        shot = preview.screen()->grabWindow(0).toImage();
        return shot.size() == QSize(1920, 1080) && At(shot, 800, 1079) == kSkinRed;
    });
    testsupport::SaveForInspection(shot, "fractional_preview_end_" + Percent());
    ASSERT_TRUE(scrolled);
    // The window's last column is the skin's last, red; the one before it blue, and the row
    // above the screen's last blue.
    const int last = c->lastColumn;
    EXPECT_EQ(At(shot, last, 500), kSkinRed);
    EXPECT_EQ(At(shot, last - 1, 500), kSkinBlue);
    EXPECT_EQ(At(shot, 800, 1078), kSkinBlue);
    preview.Close();
}

/// Check boxes 31 high, as the option dialogs place theirs, whose captions wrap on two lines,
/// at an even and an odd logical top.
class CaptionWindow : public platform::Window {
public:
    UI_Checkbox* even = nullptr;
    UI_Checkbox* odd = nullptr;

protected:
    void Layout() override {
        SetTitle("captions");
        SetWidth(300);
        SetHeight(100);
        SetHasBackColor(true);
        SetBackColor(platform::RGB(0x33, 0x35, 0x38));
        const auto box = [this](int left, int top) {
            return &AddControl<UI_Checkbox>(this, [=](UI_Checkbox& b) {
                b.SetLeft(left);
                b.SetTop(top);
                b.SetWidth(100);
                b.SetHeight(29);
                b.Caption = "Keep the ying yang";
                b.SetTextFont("System");
            });
        };
        even = box(10, 20);
        odd = box(150, 21);
    }
};

/// The lowest device row in `columns` from `fromRow` on where the text's white shows (its green
/// above the middle: the background's is 0x35), or -1.
int LowestInkRow(const QImage& shot, int fromRow, int firstColumn, int lastColumn) {
    int lowest = -1;
    for (int y = fromRow; y < shot.height(); ++y) {
        for (int x = firstColumn; x <= lastColumn; ++x) {
            if (qGreen(shot.pixel(x, y)) > 0x80)
                lowest = y;
        }
    }
    return lowest;
}

// A caption that fits two lines of 14 in a box 29 high: its "g" reaches four device pixels
// under the last baseline at 1.25 (3.2 of Qt's), past the foot of the box when the baseline
// stands where the rounded metrics put it (26 + 3.2 = 29.2). Its last ink row is whole, with
// the background under it inside the box, at an even and an odd top.
TEST_F(FractionalSmoke, TwoLineCaptionsAreWhole) {
    auto* w = new CaptionWindow;
    w->Build();
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, testsupport::kBusyMachineWaitMs));
    const QImage shot = Take(*w, "fractional_captions");
    struct Case {
        const char* percent;
        int evenInk, oddInk;  // the lowest ink row of "yang" on the screen
    };
    const Case cases[] = {
        // The box's picture lands on the screen at floor(top × r); inside it the last
        // baseline stands at 11 + 14 = 25, moved up one from 12 + 14 (floor(29 − 3.2) − 14 =
        // 11), drawn on row floor(25 × 1.25) = 31; the "g" inks it and the two rows under it
        // past the middle (its fourth row, 0.18 of a pixel, is faint): rows 31 to 33. Even top
        // 20: 25 + 33 = 58; odd top 21: floor(26.25) = 26, 26 + 33 = 59. Where it stood (26,
        // row 32) the foot fell into the box's last row, cut.
        {"125", 58, 59},
        // Not moved at 1.5 (floor(29 − 2.67) − 14 = 12): 12 + 14 = 26, row 39; the "g" inks
        // it and the three rows under it (a descent of 3.82): rows 39 to 42. Even top 20:
        // 30 + 42 = 72; odd top 21: floor(31.5) = 31, 31 + 42 = 73.
        {"150", 72, 73},
    };
    const Case* c = nullptr;
    for (const Case& row : cases)
        c = Percent() == row.percent ? &row : c;
    ASSERT_NE(c, nullptr) << Percent();
    const double r = qApp->devicePixelRatio();
    for (UI_Checkbox* box : {w->even, w->odd}) {
        const QRect d = DeviceRect(*w, *box);
        SCOPED_TRACE(box->mapTo(w, QPoint(0, 0)).y());
        // "yang" under "Keep": the caption's first 25 columns, from 22 in.
        const int from = d.left() + static_cast<int>(std::lround(22 * r));
        const int to = d.left() + static_cast<int>(std::lround(47 * r));
        const int lowest = LowestInkRow(shot, d.top(), from, to);
        EXPECT_EQ(lowest, box == w->even ? c->evenInk : c->oddInk);
        EXPECT_LT(lowest, d.bottom()) << "the box's last row is its background";
    }
    w->Close();
}

TEST_F(FractionalSmoke, TheOptionDialogsAndAbout) {
    auto& browser = Browser_Options_Window::Instance();
    Take(browser, "fractional_options_browser");
    browser.Close();
    auto& settings = SettingsWindow::OpenNew();
    Take(settings, "fractional_options_settings");
    settings.Close();
    auto& about = About_Window::Instance();
    about.Show();
    Take(about, "fractional_about");
    about.Close();
}

}  // namespace
