// The windows on a screen at 200 %: Xvfb at 3840 × 2160 with Qt's scale factor 2. Each window is
// taken from the display in the screen's own pixels and written to the build tree's "rendered"
// folder for a person to look at; the preview is checked to show the skin pixel for pixel.
#include "engine/picture/pictures.h"
#include "engine/xml/variables.h"
#include "kit/text/ui_breadcrumbs.h"
#include "kit/toggles/ui_label.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "support/busy_machine.h"
#include "support/inspection.h"
#include "support/screenshot.h"
#include "windows/info/about_window.h"
#include "windows/main/main_window.h"
#include "windows/options/browser_options_window.h"
#include "windows/options/more_options_window.h"
#include "windows/options/settings_window.h"
#include "windows/options/skin_preview_window.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kBlue = 0x0000FF;

QRgb At(const QImage& shot, int x, int y) {
    return shot.pixel(x, y) & 0xFFFFFF;
}

/// The 2 × 2 blocks at even coordinates of the shot within `area` (in Qt's pixels) that hold
/// more than one colour. A drawing made at 100 % and doubled has none; glyph edges drawn
/// among the screen's own pixels split many.
int MixedBlocks(const QImage& shot, const QRect& area) {
    const QRect device(area.topLeft() * 2, area.size() * 2);
    int mixed = 0;
    for (int y = device.top(); y + 1 <= device.bottom() && y + 1 < shot.height(); y += 2) {
        for (int x = device.left(); x + 1 <= device.right() && x + 1 < shot.width(); x += 2) {
            const QRgb c = At(shot, x, y);
            if (At(shot, x + 1, y) != c || At(shot, x, y + 1) != c || At(shot, x + 1, y + 1) != c)
                ++mixed;
        }
    }
    return mixed;
}

/// Where `control` lies in `window`, in Qt's pixels.
QRect PlaceIn(QWidget& window, QWidget& control) {
    return QRect(control.mapTo(&window, QPoint(0, 0)), control.size());
}

class ScaledSmoke : public testsupport::MainWindowFixture {
protected:
    ScaledSmoke()
        : MainWindowFixture(Opening::ByTest) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run me under xvfb-run";
        ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    }

    // Takes `window` from the display, saves it as `name` and checks that it is twice its
    // size in Qt's pixels.
    static QImage Take(QWidget& window, const char* name) {
        const QImage shot = testsupport::Screenshot(window);
        EXPECT_FALSE(shot.isNull()) << name;
        testsupport::SaveForInspection(shot, name);
        EXPECT_EQ(shot.size(), window.size() * 2) << name;
        return shot;
    }
};

TEST_F(ScaledSmoke, ThePreviewShowsTheSkinPixelForPixelOnTheScreensPixels) {
    // A skin of one-pixel columns, red on even and blue on odd ones: blown up, two neighbouring
    // screen pixels would show the same column.
    Variables::outWidth = 640;
    Variables::outHeight = 480;
    Variables::Str_Line = {R"(<skin width="640" height="480">)"};
    Variables::New_picture = platform::Picture::New(640, 480);
    platform::Graphics& g = Variables::New_picture->Graphics();
    for (int x = 0; x < 640; ++x) {
        g.ForeColor = x % 2 == 0 ? platform::RGB(0xFF, 0, 0) : platform::RGB(0, 0, 0xFF);
        g.FillRect(x, 0, 1, 480);
    }
    // Alone, and as the program opens it: over the main window, whose it is.
    for (const bool overMain : {false, true}) {
        SCOPED_TRACE(overMain ? "over the main window" : "alone");
        if (overMain) {
            Build().Show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w, testsupport::kBusyMachineWaitMs));
        }
        auto& preview = Skin_Preview_Window::OpenNew();
        EXPECT_EQ(preview.Owner(), overMain ? static_cast<platform::Window*>(w) : nullptr);
        // 640 × 480 skin pixels are 320 × 240 of Qt's pixels at ratio 2.
        EXPECT_EQ(preview.size(), QSize(320, 240));
        const QImage shot = Take(preview, overMain ? "scaled_preview_over_main" : "scaled_preview");
        ASSERT_EQ(shot.size(), QSize(640, 480));
        // Away from the logo's caption at the top left.
        for (int x : {100, 101, 102, 639})
            EXPECT_EQ(At(shot, x, 200), x % 2 == 0 ? kRed : kBlue) << x;
        preview.Close();
    }
}

TEST_F(ScaledSmoke, TheOptionDialogsAndAbout) {
    auto& browser = Browser_Options_Window::Instance();
    Take(browser, "scaled_options_browser");
    browser.Close();
    auto& more = More_Options_Window::Instance();
    Take(more, "scaled_options_more");
    more.Close();
    auto& settings = SettingsWindow::OpenNew();
    Take(settings, "scaled_options_settings");
    settings.Close();
    auto& about = About_Window::Instance();
    about.Show();
    Take(about, "scaled_about");
    about.Close();
}

TEST_F(ScaledSmoke, TheMainWindow) {
    fs::create_directories(temp / "cfg" / "Malvoren Tool");
    temp.Write("cfg/Malvoren Tool/Config.ini", "[Params]\nRunOnce=1*\n");
    MainWindow& window = MainWindow::Instance();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, testsupport::kBusyMachineWaitMs));
    const QImage shot = Take(window, "scaled_main");
    // The kit's captions, a label's and the breadcrumbs', are drawn at the screen's resolution.
    EXPECT_GT(MixedBlocks(shot, PlaceIn(window, window.lbl_InputXML())), 10);
    EXPECT_GT(MixedBlocks(shot, PlaceIn(window, window.Breadcrumbs())), 40);
}

}  // namespace
