// Every window that fits a button to its caption, under a user language whose every text is long:
// the button stays within its window and off its neighbours, its caption cut with "…" and whole
// in its help tag, and no paint fails.

#include "app/ini_read_write.h"
#include "app/language.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/ui_breadcrumbs.h"
#include "platform/base/dispatch.h"
#include "platform/widgets/window.h"
#include "support/inspection.h"
#include "windows/info/translate_window.h"
#include "windows/options/browser_options_window.h"
#include "windows/options/more_options_window.h"
#include "windows/options/settings_window.h"
#include "windows/support/main_window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QRect>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

const std::string kEllipsis = "\xE2\x80\xA6";

// A window and the button in it that is fitted to its caption, reached as a user reaches it.
struct Fitted {
    platform::Window* window;
    UI_Button* button;
};

struct WindowCase {
    const char* name;
    std::function<Fitted(testsupport::RecordingMainWindow&)> open;
};

struct LengthCase {
    const char* name;
    int letters;
};

const WindowCase kWindows[] = {
    // The last step, reached by a click on the step bar's "Generating": "Preview Skin" grows
    // leftwards from 375, with nothing left of it on its rows: 375 - 20 = 355 at most.
    {"MainWindowsLastStep",
     [](testsupport::RecordingMainWindow& w) {
         QTest::mouseClick(&w.Breadcrumbs(), Qt::LeftButton, {}, QPoint(407, 14));
         return Fitted{&w, &w.Preview_button()};
     }},
    // Save grows leftwards from 520 to the window's margin: 500.
    {"TranslationEditor",
     [](testsupport::RecordingMainWindow&) {
         Translate_Window& t = Translate_Window::Instance();
         t.Show();
         return Fitted{&t, &t.SaveLangPushButton()};
     }},
    // Apply grows leftwards from 360 to the language list's 214 + 12: 134, which ten wide
    // letters (some 100 pixels, and 30 of padding) still fit.
    {"Settings",
     [](testsupport::RecordingMainWindow&) {
         SettingsWindow& s = SettingsWindow::OpenNew();
         return Fitted{&s, &s.Apply_Button()};
     }},
    {"MoreOptions",
     [](testsupport::RecordingMainWindow&) {
         More_Options_Window& m = More_Options_Window::Instance();
         return Fitted{&m, &m.Apply_Button()};
     }},
    {"BrowserOptions",
     [](testsupport::RecordingMainWindow&) {
         Browser_Options_Window& b = Browser_Options_Window::Instance();
         return Fitted{&b, &b.Apply_Button()};
     }},
};

const LengthCase kLengths[] = {{"Of10", 10}, {"Of107", 107}, {"Of2000", 2000}};

QRect BoundsOf(const platform::Control& c) {
    return QRect(c.Left(), c.Top(), c.Width(), c.Height());
}

class FittedButtonsFixture : public testsupport::MainWindowFixture {
public:
    FittedButtonsFixture()
        : MainWindowFixture(Opening::ByTest) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        m_previousReport = platform::SetExceptionReport(
            [this](const std::exception& failure) { reported.push_back(failure.what()); });
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        platform::SetExceptionReport(std::move(m_previousReport));
    }

    // The language "Longish" beside the program, read as at a start: every text of the
    // shipped English file, messages included, `letters` wide letters long.
    void UseLongLanguage(int letters) {
        std::ifstream english(std::string(MALVOREN_SOURCE_DIR) + "/resources/en.lng");
        std::string lng = "[Lang=Longish]\n";
        std::string line;
        while (std::getline(english, line)) {
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos || line.front() == '[' || line.front() == ';')
                continue;
            lng += line.substr(0, equals + 1) + caption + "\n";
        }
        ASSERT_GT(lng.size(), 100u * static_cast<std::size_t>(letters)) << "no texts read";
        temp.Write("longish.lng", lng);
        INI_Read_Write::Lang = "Longish";
        Language::ReadLanguage();
        ASSERT_EQ(Language::Lng("Preview Skin"), caption);
    }

    // The main window open and shown with the long language in force.
    void OpenWithLongLanguage(int letters) {
        caption = std::string(static_cast<std::size_t>(letters), 'W');
        Build();
        UseLongLanguage(letters);
        w->SetLanguage(true);
        w->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
    }

    std::string caption;
    std::vector<std::string> reported;

private:
    platform::ExceptionReport m_previousReport;
};

class FittedButtonsTest : public FittedButtonsFixture,
                          public ::testing::WithParamInterface<std::tuple<WindowCase, LengthCase>> {
};

TEST_P(FittedButtonsTest, TheButtonStaysInItsWindowBesideItsNeighboursItsCaptionCutAndTagged) {
    const WindowCase& where = std::get<0>(GetParam());
    const LengthCase& length = std::get<1>(GetParam());
    OpenWithLongLanguage(length.letters);

    const Fitted fitted = where.open(*w);
    platform::Window& window = *fitted.window;
    UI_Button& button = *fitted.button;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    const QImage look = window.grab().toImage();
    testsupport::SaveForInspection(look, std::string("fitted_buttons_") + where.name + length.name,
                                   1);

    EXPECT_EQ(button.Caption(), caption);
    EXPECT_TRUE(reported.empty()) << reported.front();

    const QRect own = BoundsOf(button);
    EXPECT_GT(own.width(), 0);
    EXPECT_TRUE(QRect(0, 0, window.Width(), window.Height()).contains(own))
        << own.left() << "," << own.top() << " " << own.width() << " x " << own.height();
    for (std::size_t i = 0; i < window.ControlCount(); ++i) {
        const platform::Control& other = window.ControlAt(i);
        if (&other == &button || other.Widget().isAncestorOf(&button.Widget()) ||
            !other.Widget().isVisible())
            continue;
        EXPECT_FALSE(own.intersects(BoundsOf(other))) << "over " << other.Name();
    }

    // 107 wide letters (some 1,100 pixels) fit no row. Ten (some 100 pixels) fit every row
    // but Settings' narrowest, 134 pixels: there the fitting, which counts the padding, takes
    // them for cut and tags them, while the box's clip still shows them whole.
    const std::string shown = button.ShownCaption();
    const bool cut = shown != caption;
    if (length.letters > 10) {
        EXPECT_TRUE(cut) << shown;
    }
    if (cut) {
        ASSERT_GT(shown.size(), kEllipsis.size());
        EXPECT_EQ(shown.substr(shown.size() - kEllipsis.size()), kEllipsis) << shown;
        // Its start shows: only letters of the caption before the ellipsis.
        EXPECT_EQ(shown.find_first_not_of('W'), shown.size() - kEllipsis.size()) << shown;
        EXPECT_EQ(button.HelpTag(), caption);
    }
}

// The report came at every visit of the last step: the second visit paints as the first did.
TEST_F(FittedButtonsFixture, EveryVisitOfTheLastStepPaintsWithoutAReport) {
    OpenWithLongLanguage(2000);
    for (int visit = 0; visit < 2; ++visit) {
        QTest::mouseClick(&w->Breadcrumbs(), Qt::LeftButton, {}, QPoint(407, 14));
        ASSERT_EQ(w->Breadcrumbs().Value(), 3);
        w->grab();
        EXPECT_EQ(w->Preview_button().Left(), 20) << visit;
        EXPECT_EQ(w->Preview_button().Width(), 355) << visit;
        QTest::mouseClick(&w->Breadcrumbs(), Qt::LeftButton, {}, QPoint(58, 14));
        ASSERT_EQ(w->Breadcrumbs().Value(), 0);
    }
    EXPECT_TRUE(reported.empty()) << reported.front();
}

class MenuTitlesTest : public FittedButtonsFixture,
                       public ::testing::WithParamInterface<LengthCase> {};

// The menu titles follow the captions' rule: 100 letters each collapsed the whole bar into Qt's
// "»" menu. "File" and "Options" take the language's text; the help menu's "&?" stays.
TEST_P(MenuTitlesTest, EveryTitleStaysOnTheBarCutWithAnEllipsis) {
    const LengthCase& length = GetParam();
    OpenWithLongLanguage(length.letters);
    auto* bar = w->findChild<QMenuBar*>("menuBar");
    ASSERT_NE(bar, nullptr);
    QCoreApplication::processEvents();
    testsupport::SaveForInspection(w->grab().toImage(), std::string("menu_titles_") + length.name,
                                   1);

    const QList<QAction*> titles = bar->actions();
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles[2]->text(), "&?");
    for (QAction* title : titles) {
        const QRect at = bar->actionGeometry(title);
        EXPECT_FALSE(at.isEmpty()) << title->text().toStdString();
        EXPECT_TRUE(bar->rect().contains(at)) << title->text().toStdString();
    }
    for (QAction* title : {titles[0], titles[1]}) {
        const std::string shown = title->text().toStdString();
        // Ten wide letters (some 110 pixels) fit twice beside "&?" in 560; 107 do not.
        if (length.letters == 10) {
            EXPECT_EQ(shown, caption);
            continue;
        }
        ASSERT_GT(shown.size(), kEllipsis.size());
        EXPECT_EQ(shown.substr(shown.size() - kEllipsis.size()), kEllipsis) << shown;
        EXPECT_EQ(shown.find_first_not_of('W'), shown.size() - kEllipsis.size()) << shown;
    }
    for (const QToolButton* button : bar->findChildren<QToolButton*>())
        EXPECT_FALSE(button->isVisible()) << "Qt's \"»\" menu shows";
    EXPECT_TRUE(reported.empty()) << reported.front();
}

INSTANTIATE_TEST_SUITE_P(Captions, MenuTitlesTest, ::testing::ValuesIn(kLengths),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(WindowsAndCaptions, FittedButtonsTest,
                         ::testing::Combine(::testing::ValuesIn(kWindows),
                                            ::testing::ValuesIn(kLengths)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

}  // namespace
