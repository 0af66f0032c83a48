/*
 * Tests the single message window: its height grows with the measured notice, is capped by the
 * available screen area with the rest scrolling, and ticking the box records the notice's id when
 * the window closes by any path. The fixture swaps the window's text measure for a stub that reads
 * the height from the "h:" number in the text, and records every text and wrap width passed to it.
 * TearDown puts the earlier measure back, so each test starts with whatever was installed before
 * SetUp. Other tests cover caption translation, painting, and how App routes notices to the window
 * or to the dialogs.
 */
#include "windows/info/message_window.h"

#include "app/app.h"
#include "app/ini_read_write.h"
#include "app/language.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/sarvelin.h"
#include "kit/toggles/ui_checkbox.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "messages/run_once.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/canvas.h"
#include "support/inspection.h"
#include "support/scoped_env.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <string>
#include <vector>

namespace {

using testsupport::ClickCentre;

class MessageWindowTest : public testsupport::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // Each text's height is the number after "h:", so that the rule is met exactly.
        m_previous = Message_Window::SetTextMeasure([this](const std::string& text, int wrap) {
            measured.push_back(text);
            wraps.push_back(wrap);
            // Every text shown while this stub is installed must contain "h:" followed by a
            // number, or the height it returns is not one the test chose.
            return std::stoi(text.substr(text.find("h:") + 2));
        });
    }
    void TearDown() override {
        // Restoring here rather than leaving the stub lets later tests, and the ones that clear
        // the measure with {}, measure text for real.
        Message_Window::SetTextMeasure(std::move(m_previous));
        WindowFixture::TearDown();
    }
    // Instance always hands back the same window while it is open, so the returned reference is
    // the one earlier calls showed.
    static Message_Window& Show(const std::string& text, std::int32_t id) {
        Message_Window& w = Message_Window::Instance();
        w.Disp(text, id, nullptr);
        return w;
    }
    // One entry per measure call, in call order; a single Disp is expected to measure exactly
    // once.
    std::vector<std::string> measured;
    std::vector<int> wraps;

private:
    Message_Window::TextMeasure m_previous;
};

// Reads the window before any Disp, so these are its laid-out defaults.
TEST_F(MessageWindowTest, OpensAsLaidOut) {
    Message_Window& w = Message_Window::Instance();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Width(), 367);
    EXPECT_EQ(w.Height(), 130);
    EXPECT_EQ(w.Title(), "");
    // Untitled, it reads as the tool's other windows in the title bar, not as the binary.
    EXPECT_EQ(w.windowTitle(), "Malvoren Tool");
    EXPECT_EQ(w.Message, "");
    EXPECT_EQ(w.Number, 0);
    EXPECT_EQ(w.PushButton1().Caption(), "Ok");
    EXPECT_EQ(w.RunOnce_CheckBox().Caption, "Do not show this message again");
    EXPECT_FALSE(w.RunOnce_CheckBox().Value());
    EXPECT_EQ(&Message_Window::Instance(), &w);  // one window
}

// The layout gives the text 54 pixels; a taller text adds its excess to the 130-pixel window. For
// example, 100 gives 100 + 76 = 176, controls at 176 - 49 = 127, and a text area of 176 - 77 = 99.
struct HeightCase {
    const char* name;
    int textHeight;
    int windowHeight;
    int controlsTop;     // height - 49
    int textAreaHeight;  // height - 77
};
const HeightCase kHeightCases[] = {
    // clang-format off
    {"FitsTheLayout",       54, 130,  81,  53},
    {"OnePixelTaller",      55, 131,  82,  54},
    {"TallTextGrowsTheBox", 100, 176, 127,  99},
    // clang-format on
};

class MessageWindowHeightTest : public MessageWindowTest,
                                public ::testing::WithParamInterface<HeightCase> {};

// The wrap width of 240 and the fixed left edges must not change however tall the window becomes.
TEST_P(MessageWindowHeightTest, WindowGrowsWithTheMeasuredText) {
    const std::string text = "notice h:" + std::to_string(GetParam().textHeight);
    Message_Window& w = Show(text, 5);
    EXPECT_EQ(measured, std::vector<std::string>{text});
    EXPECT_EQ(wraps, std::vector<int>{240});
    EXPECT_EQ(w.Height(), GetParam().windowHeight);
    EXPECT_EQ(w.PushButton1().Top(), GetParam().controlsTop);
    EXPECT_EQ(w.RunOnce_CheckBox().Top(), GetParam().controlsTop);
    EXPECT_EQ(w.PushButton1().Left(), 267);
    EXPECT_EQ(w.RunOnce_CheckBox().Left(), 20);
    EXPECT_EQ(w.Message_Canvas().Top(), 14);
    EXPECT_EQ(w.Message_Canvas().Height(), GetParam().textAreaHeight);
    EXPECT_EQ(w.Message_Canvas().Width(), 327);
}
INSTANTIATE_TEST_SUITE_P(Heights, MessageWindowHeightTest, ::testing::ValuesIn(kHeightCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The second text needs only 20 + 76 = 96 pixels, below the 176 already reached, so the height and
// the button stay where the first notice put them.
TEST_F(MessageWindowTest, SecondNoticeReplacesTextAndIdAndNeverShrinks) {
    Message_Window& w = Show("long h:100", 4);
    EXPECT_EQ(&Show("short h:20", 5), &w);
    EXPECT_EQ(w.Message, "short h:20");
    EXPECT_EQ(w.Number, 5);
    EXPECT_EQ(w.Height(), 176);
    EXPECT_EQ(w.PushButton1().Top(), 127);
}

// The tick stays set across the second Disp, and only the id current at closing is recorded; 4 is
// never written.
TEST_F(MessageWindowTest, OkWithTheBoxTickedAppendsOnlyTheLastId) {
    Message_Window& w = Show("first h:10", 4);
    ClickCentre(w.RunOnce_CheckBox());
    ASSERT_TRUE(w.RunOnce_CheckBox().Value());
    Show("second h:10", 5);
    ClickCentre(w.PushButton1());
    EXPECT_TRUE(w.IsClosed());
    // The leading 0 is already present before any notice, as ClosingUntickedRecordsNothing shows.
    EXPECT_EQ(INI_Read_Write::RunOnce, (std::vector<std::int32_t>{0, 5}));
    // Closing destroys the window instead of hiding it, so no instance remains.
    EXPECT_EQ(platform::Existing<Message_Window>(), nullptr);
}

TEST_F(MessageWindowTest, CloseBoxWithTheBoxTickedAppendsTheId) {
    Message_Window& w = Show("notice h:10", 1);
    w.RunOnce_CheckBox().SetValue(true);
    w.close();  // the close box
    EXPECT_TRUE(w.IsClosed());
    EXPECT_EQ(INI_Read_Write::RunOnce, (std::vector<std::int32_t>{0, 1}));
}

TEST_F(MessageWindowTest, ClosingUntickedRecordsNothing) {
    Message_Window& w = Show("notice h:10", 1);
    ClickCentre(w.PushButton1());
    EXPECT_TRUE(w.IsClosed());
    EXPECT_EQ(INI_Read_Write::RunOnce, (std::vector<std::int32_t>{0}));
}

// Closing every window from the platform returns true, and it records the id just as the Ok button
// does.
TEST_F(MessageWindowTest, QuittingWithTheWindowOpenAndTickedStillRecordsTheId) {
    Message_Window& w = Show("notice h:10", 1);
    w.RunOnce_CheckBox().SetValue(true);
    EXPECT_TRUE(platform::CloseAllWindows(nullptr));
    EXPECT_EQ(INI_Read_Write::RunOnce, (std::vector<std::int32_t>{0, 1}));
}

// After a close, Instance builds a new window: neither the grown height nor the tick carries over.
TEST_F(MessageWindowTest, NextNoticeAfterACloseOpensAFreshWindow) {
    Message_Window& first = Show("long h:100", 4);
    first.RunOnce_CheckBox().SetValue(true);
    first.close();
    Message_Window& second = Show("short h:10", 5);
    EXPECT_NE(&second, &first);
    EXPECT_EQ(second.Height(), 130);
    EXPECT_FALSE(second.RunOnce_CheckBox().Value());
}

struct CaptionCase {
    const char* name;
    const char* lang;
    // When false, the language is given an empty table, so the caption falls back to its English
    // key.
    bool translated;  // the language has an entry for the box's caption
    const char* caption;
};
const CaptionCase kCaptionCases[] = {
    // clang-format off
    {"EnglishKeepsTheLayout",      "English",  true,  "Do not show this message again"},
    {"EnglishInAnyCase",           "eNGLISH",  true,  "Do not show this message again"},
    {"OtherLanguageTranslates",    "Français", true,  "Ne plus afficher ce message"},
    {"MissingEntryShowsTheKey",    "Français", false, "Do not show this message again"},
    // clang-format on
};

class MessageCaptionTest : public MessageWindowTest,
                           public ::testing::WithParamInterface<CaptionCase> {};

// The table also holds "Ok", yet the button keeps its English caption, which is what the test
// name's "ButtonNever" refers to.
TEST_P(MessageCaptionTest, BoxFollowsTheLanguageButtonNever) {
    if (GetParam().translated)
        testsupport::UseLanguage(GetParam().lang,
                                 {{"Do not show this message again", "Ne plus afficher ce message"},
                                  {"Ok", "D'accord"}});
    else
        testsupport::UseLanguage(GetParam().lang, {});
    Message_Window& w = Message_Window::Instance();
    EXPECT_EQ(w.RunOnce_CheckBox().Caption, GetParam().caption);
    EXPECT_EQ(w.PushButton1().Caption(), "Ok");
}
INSTANTIATE_TEST_SUITE_P(Captions, MessageCaptionTest, ::testing::ValuesIn(kCaptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageWindowTest, RealMeasureIsTheWrappedHeightInTheDefaultFont) {
    // An empty measure makes the window measure for real; the expected height comes from the same
    // StringHeight call at the same wrap width of 240.
    Message_Window::SetTextMeasure({});
    const std::string text =
        "A notice long enough to wrap several times at two hundred and forty pixels, so that "
        "its height is well above the room the layout gives, which is fifty-four pixels high "
        "and no more than that in any font the tool uses.";
    const platform::PicturePtr surface = platform::Picture::New(1, 1);
    const int height = surface->Graphics().StringHeight(text, 240);
    // Guarantees the growth path is taken; a height of 54 or less would leave the window at 130.
    ASSERT_GT(height, 54);
    Message_Window& w = Message_Window::Instance();
    w.Disp(text, 1, nullptr);
    EXPECT_EQ(w.Height(), height + 76);
}

// A notice of 70 short lines (a translated aspect-ratio notice) on a 1024 × 768 screen: the
// window stops at 768 − 48 = 720 pixels, with the button and the box in view at 720 − 49 =
// 671, and the text scrolls inside its area with the wheel and the bar.
TEST_F(MessageWindowTest, SeventyLinesStayOnA768PixelScreenAndScroll) {
    // Fixes the screen size for this test's scope, so the 720-pixel cap does not depend on the
    // machine's display.
    ScopedEnv screen("MALVOREN_SCREEN", "1024x768");
    Message_Window::SetTextMeasure({});
    std::string text;
    for (int i = 1; i <= 70; ++i)
        text += (i > 1 ? "\n" : "") + std::string("Line ") + std::to_string(i);
    const platform::PicturePtr surface = platform::Picture::New(1, 1);
    const int textHeight = surface->Graphics().StringHeight(text, 240);
    ASSERT_GT(textHeight + 76, 720);  // unbounded, the window would be taller than the screen

    Message_Window& w = Message_Window::Instance();
    w.Disp(text, 5, nullptr);
    // 768 - 48 = 720, the same cap that messagelayout::MaxHeight(768) returns.
    EXPECT_EQ(w.Height(), 720);
    EXPECT_EQ(w.Width(), 367);
    EXPECT_GE(w.Top(), 0);
    EXPECT_LE(w.Top() + w.Height(), 720);
    EXPECT_EQ(w.PushButton1().Top(), 671);
    EXPECT_EQ(w.RunOnce_CheckBox().Top(), 671);
    // The text area is 720 - 77 = 643 pixels high, the same rule as in the unbounded cases.
    EXPECT_EQ(w.Message_Canvas().Height(), 643);
    // What the text has beyond the 720 − 76 = 644 pixels it is given.
    EXPECT_EQ(w.TextOverflow(), textHeight - 644);
    EXPECT_TRUE(w.TextScrollBar().Visible());
    EXPECT_EQ(w.TextScrollBar().Height(), 643);
    EXPECT_EQ(w.TextScrollBar().Left(), 333);
    EXPECT_EQ(w.TextScroll(), 0);
    // A bare track like the recap bar's, the knob from its very top: no arrow capsules at the
    // ends, whose blank white fill would show as two pale pills.
    EXPECT_FALSE(w.TextScrollBar().Arrows());
    EXPECT_EQ(w.TextScrollBar().KnobPosition(), 0);
    const QImage bar = w.TextScrollBar().Render().Image();
    // Counts pixels paler than grey 0xE0; any such pixel would be the white end-capsule fill the
    // comment above describes.
    int white = 0;
    for (int y = 0; y < bar.height(); ++y) {
        for (int x = 0; x < bar.width(); ++x)
            white += qGray(bar.pixel(x, y)) > 0xE0 ? 1 : 0;
    }
    EXPECT_EQ(white, 0);
    testsupport::SaveForInspection(bar, "message_window_70_lines_bar", 4);
    testsupport::SaveForInspection(w.grab().toImage(), "message_window_70_lines_top");

    // One notch of the wheel down: three lines of 14 pixels.
    const QPoint inside(150, 300);
    // A vertical angle delta of -120 is one wheel notch toward the end of the text.
    QWheelEvent wheel(inside, w.Message_Canvas().Widget().mapToGlobal(inside), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w.Message_Canvas().Widget(), &wheel);
    EXPECT_EQ(w.TextScroll(), 42);
    EXPECT_EQ(w.TextScrollBar().Value(), 42);
    // The bar moved to its end shows the last lines; the text never scrolls past them.
    w.TextScrollBar().SetValue(100000);
    EXPECT_EQ(w.TextScroll(), w.TextOverflow());
    testsupport::SaveForInspection(w.grab().toImage(), "message_window_70_lines_end");

    // The "Ok" button still closes it, and a short notice afterwards opens as laid out.
    ClickCentre(w.PushButton1());
    // The Ok button destroys the window, so the next Instance call starts fresh with the laid-out
    // height and a hidden bar.
    ASSERT_EQ(platform::Existing<Message_Window>(), nullptr);
    Message_Window& again = Message_Window::Instance();
    again.Disp("Short", 5, nullptr);
    EXPECT_EQ(again.Height(), 130);
    EXPECT_FALSE(again.TextScrollBar().Visible());
}

TEST_F(MessageWindowTest, PaintsTheNoticeInWhiteBesideTheIcon) {
    Message_Window& w = Show("Notice h:10", 1);
    const platform::Picture& p = w.Message_Canvas().Render();
    // White text pixels right of x 50 on the first line (baseline 10); none past the wrap
    // width 50 + 240.
    int white = 0;
    int whitePastWrap = 0;
    for (int y = 0; y < 14; ++y) {
        for (int x = 50; x < p.Width(); ++x) {
            // 0xFFFFFFFF is opaque white in the image's ARGB pixels; anti-aliased edges are not
            // counted.
            if (p.Image().pixel(x, y) == 0xFFFFFFFFu)
                (x < 290 ? white : whitePastWrap)++;
        }
    }
    EXPECT_GT(white, 0);
    EXPECT_EQ(whitePastWrap, 0);
}

TEST_F(MessageWindowTest, InstalledPresenterShowsNoticesThatAreNotSuppressed) {
    platform::ScopedScriptedDialogs dialogs;
    // With the presenter installed, App::ShowMessageWindow opens this window instead of a dialog,
    // as the empty shown list confirms.
    InstallMessageWindow();
    App::ShowMessageWindow("Aspect h:10", 5);
    ASSERT_NE(platform::Existing<Message_Window>(), nullptr);
    EXPECT_EQ(platform::Existing<Message_Window>()->Message, "Aspect h:10");
    EXPECT_EQ(platform::Existing<Message_Window>()->Number, 5);
    EXPECT_TRUE(dialogs->shown.empty());
    platform::Existing<Message_Window>()->Close();
    // Putting 5 into RunOnce directly is enough to suppress notice 5 the next time it is shown.
    INI_Read_Write::RunOnce = {0, 5};
    App::ShowMessageWindow("Aspect h:10", 5);
    EXPECT_EQ(platform::Existing<Message_Window>(), nullptr);
    // Clearing the presenter keeps later tests from sending notices to this window.
    App::SetMessageWindowPresenter({});
}

TEST_F(MessageWindowTest, WithoutADisplayTheNoticeGoesWhereEveryMessageGoes) {
    platform::ScopedScriptedDialogs dialogs;
    // With no display, the presenter sends the notice text to the dialogs, where every other
    // message goes, and never creates a window.
    dialogs->headless = true;
    InstallMessageWindow();
    App::ShowMessageWindow("Aspect h:10", 5);
    EXPECT_EQ(platform::Existing<Message_Window>(), nullptr);
    EXPECT_EQ(dialogs->shown, std::vector<std::string>{"Aspect h:10"});
    App::SetMessageWindowPresenter({});
}

}  // namespace
