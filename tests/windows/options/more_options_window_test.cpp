/*
 * Tests for the dialog that edits the next job's font, gain, logo and renderer choices. Each test
 * starts from a default `jobrun::Request` in `mainwindowlink::Choices()`, and `TearDown` resets it
 * again after the fixture's own teardown, so no test sees another's choices. `OpenDialog` returns
 * the one `Instance()` and activates it so that focus changes reach its fields. Apply and the
 * close box both end the dialog, but its deletion is deferred. `sendPostedEvents` with
 * `DeferredDelete` must run before the next `OpenDialog` for that call to build a fresh dialog.
 */
#include "windows/options/more_options_window.h"

#include "app/app.h"
#include "app/ini_read_write.h"
#include "app/language.h"
#include "engine/picture/pictures.h"
#include "engine/xml/browser.h"
#include "engine/xml/variables.h"
#include "kit/buttons/ui_button.h"
#include "kit/text/ui_textfield.h"
#include "kit/toggles/ui_checkbox.h"
#include "messages/messages.h"
#include "messages/run_once.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/widgets/updownarrows.h"
#include "support/inspection.h"
#include "windows/options/main_window_link.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The dialog shows and changes the user's choices for the next job, which start at their
// built-in values.
class MoreOptionsTest : public testsupport::WindowFixture {
protected:
    void SetUp() override {
        mainwindowlink::Choices() = jobrun::Request{};
        // Notices raised by the dialog are collected into `notices`, which the logo tests read
        // instead of showing a box.
        RecordNotices();
    }
    void TearDown() override {
        testsupport::WindowFixture::TearDown();
        mainwindowlink::Choices() = jobrun::Request{};
    }
    static jobrun::Request& Choice() { return mainwindowlink::Choices(); }
    static More_Options_Window& OpenDialog() {
        auto& d = More_Options_Window::Instance();
        // Without activation, `SetFocus` in the clamp tests would not move focus, and the
        // focus-loss clamp would never run.
        d.activateWindow();  // the focus goes to controls of the active window only
        QCoreApplication::processEvents();
        return d;
    }
};

// One arrow press on either the font or the gain field: its starting text, its direction and the
// text expected after it.
struct ArrowCase {
    const char* name;
    bool gain;
    const char* text;
    bool up;
    const char* result;
};
// The font field steps by 10 and the gain field by 50. A press whose step would leave the range
// changes nothing: 985 up is 995 but 990 stays, and 1450 up is 1500 but 1460 stays, since 1510
// passes 1500. Downward, 150 goes to 100 but 140 stays, since 90 is under 100.
const ArrowCase kArrowCases[] = {
    // clang-format off
    {"Font990Up",   false, "990",  true,  "990"},
    {"Font985Up",   false, "985",  true,  "995"},
    {"Font10Down",  false, "10",   false, "10"},
    {"Font15Down",  false, "15",   false, "5"},
    {"Gain1450Up",  true,  "1450", true,  "1500"},
    {"Gain1460Up",  true,  "1460", true,  "1460"},
    {"Gain150Down", true,  "150",  false, "100"},
    {"Gain140Down", true,  "140",  false, "140"},
    // clang-format on
};
class MoreOptionsArrowTest : public MoreOptionsTest,
                             public ::testing::WithParamInterface<ArrowCase> {};
TEST_P(MoreOptionsArrowTest, EveryPressTicksItsBoxWhetherOrNotItSteps) {
    const auto& c = GetParam();
    auto& d = OpenDialog();
    UI_TextField& field = c.gain ? d.GainSensibility_EditField() : d.FontSize_EditField();
    platform::UpDownArrows& arrows = c.gain ? d.UpDownArrows2() : d.UpDownArrows1();
    UI_Checkbox& box = c.gain ? d.Change_Gain_CheckBox() : d.Change_FontSize_CheckBox();
    field.SetText(c.text);
    // The box is unticked first, so the check after the press shows that the press itself ticked
    // it, even in the cases where the text does not change.
    box.SetValue(false);
    // The opposing font box is ticked so the test can show that ticking the font-size box clears
    // it.
    if (!c.gain)
        d.No_FontChange_CheckBox().SetValue(true);
    (c.up ? arrows.Up : arrows.Down).Raise();
    EXPECT_EQ(field.Text(), c.result);
    EXPECT_TRUE(box.Value());
    if (!c.gain) {
        EXPECT_FALSE(d.No_FontChange_CheckBox().Value());
    }
}
INSTANTIATE_TEST_SUITE_P(Arrows, MoreOptionsArrowTest, ::testing::ValuesIn(kArrowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MoreOptionsTest, TheGainFieldClampsOnLeavingAndTicksItsBox) {
    auto& d = OpenDialog();
    struct Case {
        const char* typed;
        const char* left;
    };
    // Leaving the field clamps its text: "abc" and 50 become 100, 2000 becomes 1500, and 800 is
    // kept.
    const Case cases[] = {{"abc", "100"}, {"50", "100"}, {"2000", "1500"}, {"800", "800"}};
    for (const auto& c : cases) {
        d.GainSensibility_EditField().SetText(c.typed);
        d.Change_Gain_CheckBox().SetValue(false);
        // Focusing the gain field and then the font field makes the gain field lose focus, which
        // is when the clamp runs.
        d.GainSensibility_EditField().SetFocus();
        d.FontSize_EditField().SetFocus();
        EXPECT_EQ(d.GainSensibility_EditField().Text(), c.left) << c.typed;
        // The box is only checked where the clamp changed the text; 800 is left as typed.
        if (std::string(c.typed) != c.left) {
            EXPECT_TRUE(d.Change_Gain_CheckBox().Value()) << c.typed;
        }
    }
    // Typing in the font field ticks nothing.
    d.Change_FontSize_CheckBox().SetValue(false);
    // `SetText` on the font field, unlike on the gain field, leaves its box as it was.
    d.FontSize_EditField().SetText("120");
    EXPECT_FALSE(d.Change_FontSize_CheckBox().Value());
}

// As the user meets it: End, four noughts typed after "750", Tab. The clamp's "1500" is what the
// field shows, whole and centred, not the end of it that the typed number's scroll would show;
// Apply writes the same number.
TEST_F(MoreOptionsTest, TheClampedGainShowsWholeInItsField) {
    auto& d = OpenDialog();
    UI_TextField& gain = d.GainSensibility_EditField();
    // "0000" after "750" gives 7500000, clamped to 1500. "800" gives 750800, also over the top, so
    // both cases end at 1500.
    for (const char* typed : {"0000", "800"}) {
        SCOPED_TRACE(typed);
        gain.SetText("750");
        gain.SetFocus();
        QTest::keyClick(&gain, Qt::Key_End);
        QTest::keyClicks(&gain, typed);
        // Rendering while the caret is at the end sets up the scrolled view, so the later render
        // shows whether the clamp restored a whole, centred view.
        gain.Render();  // painted as typed: the caret at the end, the text scrolled to it
        QTest::keyClick(&gain, Qt::Key_Tab);
        // If Tab stayed in the field, no focus loss would happen and the clamp checks below would
        // mean nothing.
        ASSERT_NE(d.Focus(), &gain) << "Tab left the field";
        EXPECT_EQ(gain.Text(), "1500");
        const platform::Picture& drawn = gain.Render();
        testsupport::SaveForInspection(drawn, std::string("more_options_gain_clamped_") + typed, 4);
        // The columns where the white text shows: as wide as "1500" in the field's font (two
        // pixels of side bearing either way), centred in the 50-pixel field.
        int first = -1;
        int last = -1;
        // For each column, the first near-white pixel (every channel above 0xC0) found away from
        // the top and bottom three rows marks that column as text. `first` and `last` end as the
        // outermost such columns.
        for (int x = 0; x < drawn.Width(); ++x) {
            for (int y = 3; y < drawn.Height() - 3; ++y) {
                const QRgb p = drawn.Image().pixel(x, y);
                if (qRed(p) > 0xC0 && qGreen(p) > 0xC0 && qBlue(p) > 0xC0) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
            }
        }
        // A 1×1 scratch picture is enough to measure text: its graphics take the field's font
        // settings, so `StringWidth` gives the width "1500" should cover.
        auto scratch = platform::Picture::New(1, 1);
        platform::Graphics& g = scratch->Graphics();
        g.TextFont = gain.TextFont;
        g.TextSize = gain.TextSize;
        g.TextUnit = gain.TextUnit;
        g.Bold = gain.Bold;
        const int width = static_cast<int>(g.StringWidth("1500"));
        ASSERT_GE(first, 0) << "no text drawn";
        // The drawn span may fall two pixels short of the measured width, because of side
        // bearings. The left and right margins may differ by at most 3 pixels, which counts as
        // centred.
        EXPECT_GE(last - first + 1, width - 2);
        EXPECT_LE(std::abs(first - (drawn.Width() - 1 - last)), 3);
    }
    testsupport::ClickCentre(d.Apply_Button());
    EXPECT_EQ(Choice().gainValue, 1500);
}

// Ticking either font box clears the other, but unticking one does not tick the other.
TEST_F(MoreOptionsTest, FontBoxesExcludeEachOtherWhenTicked) {
    auto& d = OpenDialog();
    d.Change_FontSize_CheckBox().SetValue(true);
    d.No_FontChange_CheckBox().SetValue(true);
    EXPECT_FALSE(d.Change_FontSize_CheckBox().Value());
    d.Change_FontSize_CheckBox().SetValue(true);
    EXPECT_FALSE(d.No_FontChange_CheckBox().Value());
    d.Change_FontSize_CheckBox().SetValue(false);
    EXPECT_FALSE(d.No_FontChange_CheckBox().Value());
}

// Going from 1024×768 to 800×600 is a downsize. Ticking "no logo change" then raises notice 4, and
// the box is unticked again. The choice stays false because nothing was applied.
TEST_F(MoreOptionsTest, TheLogoNoticeShowsOnceAndLeavesTheBoxUnticked) {
    Choice().inWidth = 1024;
    Choice().inHeight = 768;
    Choice().outWidth = 800;
    Choice().outHeight = 600;
    auto& d = OpenDialog();
    d.No_LogoChange_CheckBox().SetValue(true);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].id, 4);
    EXPECT_EQ(notices[0].text,
              "You are going to \"downsize\" the skin.\n\n"
              "If you stop the logo resize, the resized skin might not be useable.");
    EXPECT_FALSE(d.No_LogoChange_CheckBox().Value());
    EXPECT_FALSE(Choice().noLogoChange);
}

TEST_F(MoreOptionsTest, ASuppressedNoticeLetsTheBoxStayTicked) {
    Choice().inWidth = 1024;
    Choice().inHeight = 768;
    Choice().outWidth = 800;
    Choice().outHeight = 600;
    // With notice 4 listed in `RunOnce`, the tick raises no notice and the box keeps its tick.
    INI_Read_Write::RunOnce = {0, 4};
    auto& d = OpenDialog();
    d.No_LogoChange_CheckBox().SetValue(true);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(d.No_LogoChange_CheckBox().Value());
}

TEST_F(MoreOptionsTest, OpeningWithTheLogoKeptOnASmallerSkinShowsTheNoticeAtOnce) {
    Choice().inWidth = 1024;
    Choice().inHeight = 768;
    Choice().outWidth = 800;
    Choice().outHeight = 600;
    // A stored `noLogoChange` on a downsized skin brings the notice up as the dialog opens. The
    // box opens unticked, but the stored choice stays true until Apply.
    Choice().noLogoChange = true;
    auto& d = OpenDialog();
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_FALSE(d.No_LogoChange_CheckBox().Value());
    EXPECT_TRUE(Choice().noLogoChange);
}

TEST_F(MoreOptionsTest, ApplyWritesTheSevenValuesAndTheCloseBoxNone) {
    auto& d = OpenDialog();
    d.Change_FontSize_CheckBox().SetValue(true);
    d.FontSize_EditField().SetText("150");
    d.GainSensibility_EditField().SetText("900");
    d.Old_Renderer_CheckBox().SetValue(false);
    // The close box writes none of the edited values. Each choice keeps its default: font size 100
    // and the old renderer on.
    d.close();
    EXPECT_FALSE(Choice().changeFontSize);
    EXPECT_EQ(Choice().fontSizeValue, 100);
    EXPECT_TRUE(Choice().oldRenderer);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    auto& e = OpenDialog();
    // A new dialog: the font and gain controls at their defaults.
    EXPECT_EQ(e.FontSize_EditField().Text(), "100");
    EXPECT_EQ(e.GainSensibility_EditField().Text(), "750");
    EXPECT_FALSE(e.Change_FontSize_CheckBox().Value());
    e.Change_FontSize_CheckBox().SetValue(true);
    // "150.7" is stored as 150: the fraction is dropped when Apply writes it.
    e.FontSize_EditField().SetText("150.7");
    e.GainSensibility_EditField().SetText("900");
    e.Old_Renderer_CheckBox().SetValue(false);
    e.No_FontChange_CheckBox().SetValue(false);
    QPointer<More_Options_Window> alive(&e);
    testsupport::ClickCentre(e.Apply_Button());
    EXPECT_FALSE(Choice().noLogoChange);
    EXPECT_FALSE(Choice().noFontChange);
    EXPECT_TRUE(Choice().changeFontSize);
    EXPECT_EQ(Choice().fontSizeValue, 150);
    EXPECT_TRUE(Choice().changeGain);
    EXPECT_EQ(Choice().gainValue, 900);
    EXPECT_FALSE(Choice().oldRenderer);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Apply also closes the dialog; after the deferred delete the pointer is null.
    EXPECT_TRUE(alive.isNull());

    // Reopened, the dialog shows what was applied, and Apply untouched keeps it.
    auto& f = OpenDialog();
    EXPECT_TRUE(f.Change_FontSize_CheckBox().Value());
    EXPECT_EQ(f.FontSize_EditField().Text(), "150");
    EXPECT_TRUE(f.Change_Gain_CheckBox().Value());
    EXPECT_EQ(f.GainSensibility_EditField().Text(), "900");
    EXPECT_FALSE(f.Old_Renderer_CheckBox().Value());
    testsupport::ClickCentre(f.Apply_Button());
    EXPECT_TRUE(Choice().changeFontSize);
    EXPECT_EQ(Choice().fontSizeValue, 150);
    EXPECT_TRUE(Choice().changeGain);
    EXPECT_EQ(Choice().gainValue, 900);
    EXPECT_FALSE(Choice().oldRenderer);
}

// The gain field ticks its box whenever its text is set, but a gain stored with the box off
// opens with the box off.
TEST_F(MoreOptionsTest, AStoredGainOpensWithItsBoxAsStored) {
    // These stored values are set through the fields' text when the dialog opens, which would tick
    // their boxes. The boxes must still open as stored, that is off.
    Choice().gainValue = 1200;
    Choice().changeGain = false;
    Choice().fontSizeValue = 80;
    Choice().changeFontSize = false;
    auto& d = OpenDialog();
    EXPECT_EQ(d.GainSensibility_EditField().Text(), "1200");
    EXPECT_FALSE(d.Change_Gain_CheckBox().Value());
    EXPECT_EQ(d.FontSize_EditField().Text(), "80");
    EXPECT_FALSE(d.Change_FontSize_CheckBox().Value());
}

TEST_F(MoreOptionsTest, ApplyNeverStoresAnUnusableFontPercentage) {
    Choice().fontSizeValue = 120;
    // Each text is tried in a freshly opened dialog. Empty, negative, zero and overflowing input
    // all leave the earlier 120 in place.
    for (const char* text : {"", "-50", "0", "99999999999"}) {
        auto& d = OpenDialog();
        d.FontSize_EditField().SetText(text);
        testsupport::ClickCentre(d.Apply_Button());
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Choice().fontSizeValue, 120) << text;
    }
}

TEST_F(MoreOptionsTest, CaptionsAreTranslatedAndApplyIsFittedAtItsRightEdge) {
    auto& d = OpenDialog();
    EXPECT_EQ(d.Change_Gain_CheckBox().Caption, "Change Gain Sensibility");
    EXPECT_EQ(d.Apply_Button().Caption(), "Apply");
    EXPECT_EQ(d.Apply_Button().Width(), 80);
    // The button is fitted by its right edge, so its left is 331 − 80 = 251, and the two always
    // sum to 331.
    EXPECT_EQ(d.Apply_Button().Left() + d.Apply_Button().Width(), 331);  // 238 + 93
    EXPECT_EQ(d.Title(), "More Options");
}

}  // namespace
