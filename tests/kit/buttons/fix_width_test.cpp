#include "buttons_test_util.h"
#include "kit/base/caption_fit.h"
#include "kit/base/ui_module.h"
#include "kit/buttons/ui_button.h"
#include "kit/buttons/variables_buttons.h"
#include "platform/pictures/graphics.h"
#include "platform/widgets/groupbox.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <string>

namespace {

using namespace buttonstest;

/// The caption's width in the normal look's font of the built-in style (bold), as the
/// platform measures it.
double Measured(const std::string& caption, bool bold = true) {
    auto scratch = platform::Picture::New(1, 1);
    scratch->Graphics().TextFont = "Arial";
    scratch->Graphics().Bold = bold;
    return scratch->Graphics().StringWidth(caption);
}

class FixWidthTest : public ::testing::Test {
protected:
    void SetUp() override {
        UI_Module::ResetDefaults();
        w = new ProbeWindow;
        w->layout = [this](ProbeWindow& win) {
            // Wide enough that its edges leave every caption here its whole width.
            win.SetWidth(2000);
            button = &win.Add<UI_Button>([](UI_Button& b) {
                b.SetLeft(300);
                b.SetTop(10);
                b.SetWidth(100);
                b.SetHeight(25);
            });
        };
        w->Build();
    }
    void TearDown() override {
        w->Close();
        FlushDeletes();
    }
    ProbeWindow* w = nullptr;
    UI_Button* button = nullptr;
};

TEST_F(FixWidthTest, EmptyCaptionTakesTheMinimum) {
    // 0 + 2 * 15 = 30, below the minimum of 80.
    Variables::fixWidth(*button, true, 200, 80);
    EXPECT_EQ(button->Width(), 80);
    EXPECT_EQ(button->Left(), 320);  // the right edge stays at 400
    button->MyStyle.TextPadding = 0;
    Variables::fixWidth(*button, false, 0, 0);
    EXPECT_EQ(button->Width(), 0);
}

TEST_F(FixWidthTest, MeasuredWidthDropsItsFractionThenAddsThePadding) {
    const std::string caption = "Apply the changes";
    button->SetCaption(caption);
    const double sw = Measured(caption);
    ASSERT_NE(sw, std::floor(sw)) << "pick a caption with a fractional width";
    const int wanted = static_cast<int>(std::trunc(sw)) + 30;
    ASSERT_LT(wanted, 200);
    button->SetHelpTag("window's tag");
    Variables::fixWidth(*button, false, 200, 80);
    EXPECT_EQ(button->Width(), wanted);
    EXPECT_EQ(button->Left(), 300);
    EXPECT_EQ(button->HelpTag(), "window's tag");
    // Only the normal look's font counts.
    button->MyStyle.TextSelBold = 0;
    button->MyStyle.TextOverFont = "Liberation Mono";
    Variables::fixWidth(*button, true, 0, 0);
    EXPECT_EQ(button->Width(), wanted);
    EXPECT_EQ(button->Left() + button->Width(), 300 + wanted);
    button->MyStyle.TextBold = 0;
    Variables::fixWidth(*button, false, 0, 0);
    EXPECT_EQ(button->Width(), static_cast<int>(std::trunc(Measured(caption, false))) + 30);
}

TEST_F(FixWidthTest, TheMaximumCutsAndShowsTheCaptionAsHelpTag) {
    const std::string caption = "Apply these changes to every skin you resize from now on";
    button->SetCaption(caption);
    ASSERT_GT(Measured(caption) + 30, 200);
    Variables::fixWidth(*button, true, 200, 80);
    EXPECT_EQ(button->Width(), 200);
    EXPECT_EQ(button->Left(), 200);
    EXPECT_EQ(button->HelpTag(), caption);
    // With no maximum the button takes its whole caption.
    Variables::fixWidth(*button, false, 0, 80);
    EXPECT_EQ(button->Width(), static_cast<int>(std::trunc(Measured(caption))) + 30);
}

TEST_F(FixWidthTest, AWidthEqualToTheMaximumIsNotCut) {
    const std::string caption = "Preview";
    button->SetCaption(caption);
    const int wanted = static_cast<int>(std::trunc(Measured(caption))) + 30;
    Variables::fixWidth(*button, false, wanted, 0);
    EXPECT_EQ(button->Width(), wanted);
    EXPECT_EQ(button->HelpTag(), "");
}

TEST_F(FixWidthTest, ACaptionThatFitsAgainDropsTheTagThatFittingSet) {
    const std::string longCaption = "Apply these changes to every skin you resize from now on";
    button->SetCaption(longCaption);
    Variables::fixWidth(*button, true, 200, 80);
    ASSERT_EQ(button->HelpTag(), longCaption);
    // After a language switch the shorter caption fits: the stale tag goes.
    button->SetCaption("Apply");
    Variables::fixWidth(*button, true, 200, 80);
    EXPECT_EQ(button->HelpTag(), "");
    // A tag the window set itself is never touched.
    button->SetHelpTag("Applies the options");
    Variables::fixWidth(*button, true, 200, 80);
    EXPECT_EQ(button->HelpTag(), "Applies the options");
    // Cut again, the whole caption comes first and the window's tag after an empty line.
    button->SetCaption(longCaption);
    Variables::fixWidth(*button, true, 200, 80);
    EXPECT_EQ(button->HelpTag(), longCaption + "\n\nApplies the options");
    EXPECT_EQ(button->HelpHint(), "Applies the options");
}

// The fitting's room, for a button at 300 to 400 on rows 10 to 34 of a window 600 wide: it grows
// from the edge it keeps up to 20 pixels from the window's far edge, or to 12 pixels from the
// nearest control beside it on its rows. Controls on other rows, hidden ones and those in a
// hidden container do not count.
class CaptionRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        UI_Module::ResetDefaults();
        w = new ProbeWindow;
        w->layout = [this](ProbeWindow& win) {
            win.SetWidth(600);
            win.SetHeight(200);
            const auto at = [](int left, int top, int width, int height) {
                return [=](UI_Button& b) {
                    b.SetLeft(left);
                    b.SetTop(top);
                    b.SetWidth(width);
                    b.SetHeight(height);
                };
            };
            button = &win.Add<UI_Button>(at(300, 10, 100, 25));
            leftOfIt = &win.Add<UI_Button>(at(40, 30, 100, 25));  // rows 30 to 54
            rightOfIt = &win.Add<UI_Button>(at(480, 0, 60, 11));  // rows 0 to 10
            below = &win.Add<UI_Button>(at(150, 35, 440, 20));    // rows 35 to 54
            hidden = &win.Add<UI_Button>(at(200, 10, 50, 25));
            hidden->SetVisible(false);
            holder = &win.Add<platform::GroupBox>([](platform::GroupBox& g) {
                g.SetLeft(0);
                g.SetTop(100);
                g.SetWidth(600);
                g.SetHeight(100);
            });
            inHidden = &win.Add<UI_Button>(at(250, 10, 20, 25), holder);
            holder->SetVisible(false);
        };
        w->Build();
    }
    void TearDown() override {
        w->Close();
        FlushDeletes();
    }
    ProbeWindow* w = nullptr;
    UI_Button* button = nullptr;
    UI_Button* leftOfIt = nullptr;
    UI_Button* rightOfIt = nullptr;
    UI_Button* below = nullptr;
    UI_Button* hidden = nullptr;
    platform::GroupBox* holder = nullptr;
    UI_Button* inHidden = nullptr;
};

TEST_F(CaptionRoomTest, GrowsToTheNearestNeighbourOnItsRowsOrTheWindowsEdge) {
    // Right edge kept at 400: the neighbour on the left ends at 140, + 12 = 152; 400 - 152.
    EXPECT_EQ(kit::CaptionRoom(*button, true), 248);
    // Left edge kept at 300: the one on the right starts at 480, - 12 = 468; 468 - 300.
    EXPECT_EQ(kit::CaptionRoom(*button, false), 168);
    // Without neighbours the window's edges: 400 - 20 = 380, and (600 - 20) - 300 = 280.
    leftOfIt->SetTop(35);
    rightOfIt->SetHeight(10);
    EXPECT_EQ(kit::CaptionRoom(*button, true), 380);
    EXPECT_EQ(kit::CaptionRoom(*button, false), 280);
    // Shown again, the controls beside it count again: 250 + 12 = 262 on the left, then the
    // one in the group box, 270 + 12 = 282.
    hidden->SetVisible(true);
    EXPECT_EQ(kit::CaptionRoom(*button, true), 400 - 262);
    holder->SetVisible(true);
    EXPECT_EQ(kit::CaptionRoom(*button, true), 400 - 282);
}

TEST_F(CaptionRoomTest, ALongCaptionStaysInItsRoomCutAndWholeInTheHelpTag) {
    const std::string caption(107, 'W');
    button->SetCaption(caption);
    Variables::fixWidth(*button, true, 0, 80);
    EXPECT_EQ(button->Left(), 152);
    EXPECT_EQ(button->Width(), 248);
    EXPECT_EQ(button->HelpTag(), caption);
    // A maximum below the room takes over: 200 wide, from 200 to 400.
    Variables::fixWidth(*button, true, 200, 80);
    EXPECT_EQ(button->Left(), 200);
    EXPECT_EQ(button->Width(), 200);
    // Fitted from its left edge, up to the neighbour on the right: 168.
    button->SetLeft(300);
    Variables::fixWidth(*button, false, 0, 80);
    EXPECT_EQ(button->Left(), 300);
    EXPECT_EQ(button->Width(), 168);
    EXPECT_EQ(button->HelpTag(), caption);
    button->SetWidth(100);
    // Painted, the caption shows cut with "…".
    const QImage look = button->grab().toImage();
    EXPECT_EQ(look.width(), 100);
    const std::string shown = button->ShownCaption();
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6") << shown;
    EXPECT_EQ(shown.find_first_not_of('W'), shown.size() - 3) << shown;
}

// A button whose style widens it to its caption follows the same rule when it paints: it stops
// at the room on its right, its caption cut, whole in the help tag, and takes its own tag back
// once the caption fits.
TEST_F(CaptionRoomTest, AWideningButtonStopsBesideItsNeighbour) {
    const std::string caption(107, 'W');
    button->MyStyle.WidthMode = 2;
    button->SetCaption(caption);
    button->grab();
    // From 300 up to the neighbour on the right at 480 - 12 = 468.
    EXPECT_EQ(button->Left(), 300);
    EXPECT_EQ(button->Width(), 168);
    EXPECT_EQ(button->HelpTag(), caption);
    const std::string shown = button->ShownCaption();
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6") << shown;

    button->SetCaption("OK");
    button->grab();
    EXPECT_EQ(button->Width(), 168);  // a widening button never narrows
    EXPECT_EQ(button->HelpTag(), "");
    EXPECT_EQ(button->ShownCaption(), "OK");
}

// A button of fixed width cuts a caption longer than its box as a fitted one does, and shows
// it whole in the help tag, before the window's own tag; once the caption fits, the window's
// tag alone is left.
TEST_F(CaptionRoomTest, AFixedWidthButtonTagsTheCaptionItCuts) {
    const std::string caption(107, 'W');
    button->SetHelpTag("Applies the options");
    button->SetCaption(caption);
    button->grab();
    EXPECT_EQ(button->Width(), 100);  // its stored width, never fitted
    const std::string shown = button->ShownCaption();
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6") << shown;
    EXPECT_EQ(button->HelpTag(), caption + "\n\nApplies the options");

    button->SetCaption("OK");
    button->grab();
    EXPECT_EQ(button->ShownCaption(), "OK");
    EXPECT_EQ(button->HelpTag(), "Applies the options");
}

}  // namespace
