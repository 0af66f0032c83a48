// The option dialogs and the full-size preview shown on a real (virtual) display.
#include "app/ini_read_write.h"
#include "app/language.h"
#include "engine/picture/pictures.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "support/inspection.h"
#include "support/screenshot.h"
#include "windows/options/browser_options_window.h"
#include "windows/options/main_window_link.h"
#include "windows/options/more_options_window.h"
#include "windows/options/settings_window.h"
#include "windows/options/skin_preview_window.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>

namespace {

using OptionsSmokeTest = testsupport::WindowFixture;

// Builds the colour from the pixel's RGB with alpha set opaque, so a shot's alpha channel cannot
// make a comparison against the opaque expected colours below fail.
QColor At(const QImage& shot, int x, int y) {
    return QColor(shot.pixel(x, y));
}

// Every input the dialog shows is set before Instance() opens it: the browser size here, then the
// user's choices through the shared Choices() object.
TEST_F(OptionsSmokeTest, BrowserOptionsDialog) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    Browser::Browser_Width = {612};
    Browser::Browser_Height = {320};
    // The user's choices that the dialog shows.
    jobrun::Request::Browser& chosen = mainwindowlink::Choices().browser;
    chosen.textSize = 12;
    chosen.change = true;
    chosen.colorChange = true;
    chosen.color = platform::RGB(0x20, 0x40, 0x80);
    auto& d = Browser_Options_Window::Instance();
    const QImage shot = testsupport::Screenshot(d);
    ASSERT_FALSE(shot.isNull());
    testsupport::SaveForInspection(shot, "options_browser");
    // The whole window as taken, frame area included, which is larger than the 612 x 320 browser
    // size set above.
    EXPECT_EQ(shot.size(), QSize(652, 397));
    // Column 640 lies in the window's right margin, past the controls, so only the dialog's
    // backdrop colour should show there.
    EXPECT_EQ(At(shot, 640, 10), QColor(0x33, 0x35, 0x38));
    // The grid at (182, 270): cell 5's square from (30, 30), highlighted.
    EXPECT_EQ(At(shot, 182 + 38, 270 + 38), QColor(0x88, 0xC9, 0xF0));
    // Choices() is shared by every test in the program, so the choices set above are reset to a
    // default Request; left in place they would carry over into later tests.
    mainwindowlink::Choices() = jobrun::Request{};
}

// The first dialog is closed before the second opens, so each screenshot holds one window and
// neither covers the other.
TEST_F(OptionsSmokeTest, MoreOptionsAndSettingsDialogs) {
    auto& more = More_Options_Window::Instance();
    const QImage moreShot = testsupport::Screenshot(more);
    ASSERT_FALSE(moreShot.isNull());
    testsupport::SaveForInspection(moreShot, "options_more");
    EXPECT_EQ(moreShot.size(), QSize(348, 257));
    more.Close();

    auto& settings = SettingsWindow::OpenNew();
    const QImage settingsShot = testsupport::Screenshot(settings);
    ASSERT_FALSE(settingsShot.isNull());
    testsupport::SaveForInspection(settingsShot, "options_settings");
    EXPECT_EQ(settingsShot.size(), QSize(380, 204));
}

TEST_F(OptionsSmokeTest, FullSizePreviewWithItsLogoBox) {
    Variables::outWidth = 800;
    Variables::outHeight = 600;
    // Skin lines as the preview reads them: an 800 x 600 skin with a logo placed at 40, 20 and 43
    // high.
    Variables::Str_Line = {R"(<skin width="800" height="600">)", R"(<logo>)",
                           R"(<pos x="40" y="20" height="43"/>)"};
    Variables::New_picture = platform::Picture::New(800, 600);
    auto& g = Variables::New_picture->Graphics();
    // Twelve bands, each 50 rows; green is y / 3, so it runs from 0 to 550 / 3 = 183 and fits the
    // uint8_t cast.
    for (int y = 0; y < 600; y += 50) {
        g.ForeColor = platform::RGB(0x10, static_cast<std::uint8_t>(y / 3), 0x60);
        g.FillRect(0, y, 800, 50);
    }
    auto& p = Skin_Preview_Window::OpenNew();
    const QImage shot = testsupport::Screenshot(p);
    ASSERT_FALSE(shot.isNull());
    testsupport::SaveForInspection(shot, "options_preview");
    // The shot equals the skin's 800 x 600, so the preview shows the picture at full size with
    // nothing added around it.
    EXPECT_EQ(shot.size(), QSize(800, 600));
    // Logo box 40, 20, 177 x 43 (43 x 177 / 43): red inside, away from the text.
    EXPECT_EQ(At(shot, 200, 55), QColor(0xFF, 0, 0));
    EXPECT_EQ(At(shot, 400, 300), QColor(0x10, 100, 0x60));  // row 300: 300 / 3 = 100
}

}  // namespace
