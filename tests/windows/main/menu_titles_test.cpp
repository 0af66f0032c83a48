// The main window's own menu bar under a user's language whose menu titles are long, or set in
// a script the bar's font lacks: each title stays on the bar (none moved into Qt's "»" menu),
// whole or cut with "…" and whole in its help tag, its menu opening; at start and after the
// language was chosen in Settings. CTest runs the table again at 150 % and 200 %
// (QT_SCALE_FACTOR holds for the whole process).

#include "app/gui/menu_bar.h"
#include "app/language.h"
#include "kit/buttons/ui_button.h"
#include "kit/buttons/ui_popupmenu.h"
#include "support/inspection.h"
#include "windows/options/settings_window.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string Repeated(const std::string& letter, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += letter;
    return text;
}

const std::string kIdeograph = "\xE6\x96\x87";  // 文, U+6587

struct CaptionCase {
    const char* name;
    std::string caption;
    // Worked out from the widths: the bar is 560 wide, and Fusion sets each title 6 pixels
    // after the one before (and the first 6 from the edge): 560 - 3 × 6 = 542 for the three
    // titles. "?" takes 15 of it; the other two share the 527 left, 263 each. A "W" of the
    // bar's 12-pixel Liberation Sans is some 11 pixels wide and an ideograph 12: thirty of
    // either (330 and 360, and the title's padding) pass 263; "Fichier" (some 40) and two
    // ideographs (24) do not.
    bool cut;
    // Set in a fallback font (Droid Sans Fallback) whose lines are taller than the bar's font's
    // (16 pixels to 14): the bar, measured for "File", is lower than such a title.
    bool taller;
};

const CaptionCase kCaptions[] = {
    {"Short", "Fichier", false, false},
    {"Of30Letters", Repeated("W", 30), true, false},
    {"Of70Letters", Repeated("W", 70), true, false},
    {"TwoIdeographs", Repeated(kIdeograph, 2), false, true},
    {"Of30Ideographs", Repeated(kIdeograph, 30), true, true},
    {"Of70Ideographs", Repeated(kIdeograph, 70), true, true},
};

enum class Route { AtStart, AfterApplyInSettings };

struct RouteCase {
    const char* name;
    Route route;
};

const RouteCase kRoutes[] = {
    {"AtStart", Route::AtStart},
    {"AfterApplyInSettings", Route::AfterApplyInSettings},
};

void PrintTo(const CaptionCase& c, std::ostream* os) {
    *os << c.name;
}

void PrintTo(const RouteCase& r, std::ostream* os) {
    *os << r.name;
}

// The scale this process runs at, as CTest set it.
double ScaleAsked() {
    const char* factor = std::getenv("QT_SCALE_FACTOR");
    return factor && *factor ? std::atof(factor) : 1.0;
}

class MainWindowMenuTitlesTest
    : public testsupport::MainWindowFixture,
      public ::testing::WithParamInterface<std::tuple<CaptionCase, RouteCase>> {
public:
    MainWindowMenuTitlesTest()
        : MainWindowFixture(Opening::ByTest) {}

    // The menu tree outlives every window and keeps the texts of the last language: each case
    // starts from the program's own, and the tree goes after the window that mirrors it.
    void SetUp() override {
        MenuBar1::ResetInstance();
        MainWindowFixture::SetUp();
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        MenuBar1::ResetInstance();
    }
};

TEST_P(MainWindowMenuTitlesTest, EachTitleStaysOnTheBarWholeOrCutWithAnEllipsis) {
    const CaptionCase& c = std::get<0>(GetParam());
    const RouteCase& r = std::get<1>(GetParam());
    ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), ScaleAsked());
    WriteUserLanguage("Longish", c.caption);

    if (r.route == Route::AtStart) {
        Open(std::string("[Params]\nRunOnce=1\n[Version]\nLang=Longish\n"));
    } else {
        Open(std::string("[Params]\nRunOnce=1\n"));
    }
    QMenuBar* bar = w->MenuBar();
    ASSERT_NE(bar, nullptr);
    if (r.route == Route::AtStart) {
        // Before the first show the bar already has the width it shows with.
        ASSERT_EQ(bar->width(), 560);
        for (QAction* title : bar->actions())
            EXPECT_TRUE(bar->rect().contains(bar->actionGeometry(title)))
                << "before the show: " << title->text().toStdString();
    }
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    if (r.route == Route::AfterApplyInSettings) {
        ASSERT_EQ(bar->actions()[0]->text().toStdString(), "&File");
        SettingsWindow& settings = SettingsWindow::OpenNew();
        const std::vector<std::string>& rows = settings.Lang_PopupMenu().List;
        const auto row = std::find(rows.begin(), rows.end(), "Longish");
        ASSERT_NE(row, rows.end());
        settings.Lang_PopupMenu().SetListIndex(static_cast<std::int32_t>(row - rows.begin()));
        testsupport::ClickCentre(settings.Apply_Button());
        ASSERT_FALSE(settings.isVisible());
    }
    ASSERT_EQ(Language::Lng("File"), c.caption);
    QCoreApplication::processEvents();
    testsupport::SaveForInspection(w->grab().toImage(),
                                   std::string("menu_titles_") + c.name + "_" + r.name + "_at_" +
                                       std::to_string(static_cast<int>(ScaleAsked() * 100)));

    ASSERT_EQ(bar->width(), 560);
    const QFontMetrics metrics = bar->fontMetrics();
    const QString caption = QString::fromStdString(c.caption);
    // The case is what it says: its title is taller than the bar's own text, or not.
    EXPECT_EQ(metrics.size(Qt::TextShowMnemonic, caption).height() >
                  metrics.size(Qt::TextShowMnemonic, "&File").height(),
              c.taller)
        << "the fallback font for ideographs (scripts/install-deps.sh) is missing or another";
    testsupport::ExpectEachTitleOnTheBar(
        *bar, {{caption, c.cut}, {caption, c.cut}, {QStringLiteral("&?"), false}});
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowMenuTitlesTest,
                         ::testing::Combine(::testing::ValuesIn(kCaptions),
                                            ::testing::ValuesIn(kRoutes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
