// The main window at 200 % on a real X server (Xvfb at 3840 × 2160), started with a user's
// language whose menu titles are long, or set in a fallback font taller than the bar's: each
// title stands on the main window's bar, whole or cut with "…", none moved into Qt's "»" menu.
// The screen is read from outside, as the user sees it, and the window is written to the build
// tree's "rendered" folder for a person to look at.
#include "app/gui/menu_bar.h"
#include "app/language.h"
#include "support/busy_machine.h"
#include "support/inspection.h"
#include "support/screen_from_outside.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMenuBar>
#include <QTest>

#include <string>

namespace {

std::string Repeated(const std::string& letter, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += letter;
    return text;
}

struct LanguageCase {
    const char* name;
    std::string caption;
};

// Both cut: seventy "W" (some 790 pixels) or thirty ideographs (360) pass the 263 pixels each of
// the two long titles has of the bar (see tests/windows/main/menu_titles_test.cpp).
const LanguageCase kLanguages[] = {
    {"Of70Letters", Repeated("W", 70)},
    {"Of30Ideographs", Repeated("\xE6\x96\x87", 30)},  // 文, U+6587
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

class MenuTitlesSmoke : public testsupport::MainWindowFixture,
                        public ::testing::WithParamInterface<LanguageCase> {
protected:
    MenuTitlesSmoke()
        : MainWindowFixture(Opening::ByTest) {}

    void SetUp() override {
        MenuBar1::ResetInstance();
        MainWindowFixture::SetUp();
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        MenuBar1::ResetInstance();
    }
};

TEST_P(MenuTitlesSmoke, EachTitleStandsOnTheBarAsTheUserSeesIt) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run me under xvfb-run";
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    const LanguageCase& c = GetParam();
    WriteUserLanguage("Longish", c.caption);
    Open(std::string("[Params]\nRunOnce=1\n[Version]\nLang=Longish\n"));
    ASSERT_EQ(Language::Lng("File"), c.caption);
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data(), testsupport::kBusyMachineWaitMs));
    QMenuBar* bar = w->MenuBar();
    ASSERT_NE(bar, nullptr);

    // The window in the screen's own pixels, once the bar is painted there (its middle no
    // longer the screen's black) and two reads in a row agree.
    const QRect window(w->geometry().topLeft() * 2, w->geometry().size() * 2);
    const QPoint barMiddle = (bar->mapToGlobal(bar->rect().center())) * 2;
    QImage last;
    QElapsedTimer sinceRead;
    sinceRead.start();
    const bool painted = testsupport::WaitUntil([&] {
        if (sinceRead.elapsed() < 50)
            return false;
        QImage screen = testsupport::ScreenFromOutside();
        sinceRead.start();
        const bool settled = !screen.isNull() && screen.rect().contains(barMiddle) &&
                             (screen.pixel(barMiddle) & 0xFFFFFF) != 0 && screen == last;
        last = std::move(screen);
        return settled;
    });
    ASSERT_TRUE(painted) << "the window's bar never showed on the screen";
    testsupport::SaveForInspection(last.copy(window), std::string("menu_titles_smoke_") + c.name);

    const QString caption = QString::fromStdString(c.caption);
    testsupport::ExpectEachTitleOnTheBar(
        *bar, {{caption, true}, {caption, true}, {QStringLiteral("&?"), false}});
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuTitlesSmoke, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
