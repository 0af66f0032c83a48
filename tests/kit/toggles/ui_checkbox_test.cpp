/*
 * Tests UI_Checkbox on a window holding two check boxes directly and a third inside a Canvas
 * panel. ProbeCheckbox logs every Refresh into the window's log, and Attach sends each box's
 * handlers into that same log, tagged with the box's name. As a result, each test compares one
 * ordered record of handler calls and repaints. The fixture builds the window, drops whatever the
 * build logged, and afterwards closes the window and flushes deferred deletions. Pixel checks on
 * the rendered pictures use the paint_probe helpers: PixelAt, BoundsOf, BrightestIn and Near.
 */
#include "kit/toggles/ui_checkbox.h"

#include "kit/base/ui_module.h"
#include "paint_probe.h"
#include "platform/pictures/graphics.h"
#include "platform/widgets/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <string>
#include <vector>

using platform::Color;
using toggles_test::Hex;
using toggles_test::PixelAt;
using toggles_test::SavePng;

namespace {

// A check box that records its repaint requests into the log the window's handlers share,
// and lets the tests call its handlers directly.
class ProbeCheckbox : public UI_Checkbox {
public:
    using UI_Checkbox::Event_KeyDown;
    using UI_Checkbox::Event_MouseDown;
    using UI_Checkbox::Event_MouseUp;
    using UI_Checkbox::UI_Checkbox;

    // While null, Refresh records nothing. Attach points it at the window's log.
    std::vector<std::string>* log = nullptr;
    // The entry is pushed before the base call, so the base repaint still runs. In the tests it
    // lands after the Action entry, since assignments raise Action before they repaint.
    void Refresh(bool eraseBackground) override {
        if (log)
            log->push_back(eraseBackground ? "Refresh(erase)" : "Refresh");
        UI_Checkbox::Refresh(eraseBackground);
    }
};

// Holds box and other directly on the window, and inPanel inside panel, so tests can disable a
// box's own parent separately from the window.
class CheckboxWindow : public platform::Window {
public:
    ProbeCheckbox* box = nullptr;
    ProbeCheckbox* other = nullptr;
    platform::Canvas* panel = nullptr;
    ProbeCheckbox* inPanel = nullptr;
    // Shared by all three boxes' Refresh overrides and handlers, so entries from different boxes
    // interleave in the order they happened.
    std::vector<std::string> log;
    // Must be set before Build. It makes box's Open handler tick the box while the window is
    // opening.
    bool tickOnOpen = false;

protected:
    void Layout() override {
        setGeometry(100, 100, 260, 120);
        SetHasBackColor(true);
        SetBackColor(Hex(0x333538));
        // The first lambda sets layout-time properties. The second wires the handlers through
        // Attach. OpenWritesTheBuiltInLook shows which of these survive opening, for example
        // Backdrop ends up null while TextFont stays.
        box = &AddControl<ProbeCheckbox>(
            this,
            [](ProbeCheckbox& c) {
                c.setGeometry(10, 10, 150, 20);
                c.Caption = "Keep Skin in scale";
                c.SetTextFont("System");
                c.SetValue(false);  // the stored value: unchanged, so nothing happens
                c.Backdrop = platform::Picture::New(4, 4);
            },
            [this](ProbeCheckbox& c) { Attach(c, "box"); });
        other = &AddControl<ProbeCheckbox>(
            this, [](ProbeCheckbox& c) { c.setGeometry(10, 40, 150, 20); },
            [this](ProbeCheckbox& c) { Attach(c, "other"); });
        // A plain Canvas parent. Disabling it greys inPanel's inside and dims its caption.
        panel = &AddControl<platform::Canvas>(
            this, [](platform::Canvas& c) { c.setGeometry(170, 10, 80, 60); });
        inPanel = &AddControl<ProbeCheckbox>(
            panel, [](ProbeCheckbox& c) { c.setGeometry(5, 5, 70, 20); },
            [this](ProbeCheckbox& c) { Attach(c, "inPanel"); });
    }

private:
    // c is captured by reference, so Action reads State at the moment it runs. The log therefore
    // shows the state after the assignment, for example "box.Action(1)" after ticking.
    void Attach(ProbeCheckbox& c, const std::string& name) {
        c.log = &log;
        c.Action = [this, &c, name] {
            log.push_back(name + ".Action(" + std::to_string(c.State()) + ")");
        };
        c.MouseEnter = [this, name] { log.push_back(name + ".MouseEnter"); };
        c.MouseExit = [this, name] { log.push_back(name + ".MouseExit"); };
        c.MouseDrag = [this, name](int, int) { log.push_back(name + ".MouseDrag"); };
        // Only the box named "box" ticks itself, and only when tickOnOpen is set. The other boxes
        // just log their Open.
        c.Open = [this, &c, name] {
            log.push_back(name + ".Open");
            if (tickOnOpen && name == "box")
                c.SetValue(true);
        };
    }
};

class CheckboxTest : public ::testing::Test {
protected:
    // The log is cleared after Build, so each test starts with only its own entries. Anything
    // logged while opening is gone.
    void SetUp() override {
        w = new CheckboxWindow;
        w->Build();
        w->log.clear();
    }
    // sendPostedEvents with DeferredDelete runs any deletion the close queued before the next test
    // builds a new window. The fixture never deletes w itself.
    void TearDown() override {
        w->Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CheckboxWindow* w = nullptr;
};

TEST_F(CheckboxTest, OpenWritesTheBuiltInLook) {
    const UI_Checkbox::Style& s = w->box->MyStyle;
    EXPECT_EQ(s.BoxSize, 17);
    EXPECT_EQ(s.CornerRadius, 5);
    EXPECT_EQ(s.BorderColor, Hex(0x202224));
    EXPECT_EQ(s.FillColor1, Hex(0x313236));
    EXPECT_EQ(s.MarkFillKind, 4);
    EXPECT_EQ(s.MarkFillTexture, UI_Module::TextureIndex("checkbox-tick"));
    EXPECT_GT(s.MarkFillTexture, 0);
    EXPECT_EQ(s.TextColor, Hex(0xFFFFFF));
    EXPECT_EQ(s.TextFont, "System");  // the layout's font stays
    EXPECT_TRUE(w->box->AcceptFocus());
    EXPECT_FALSE(w->box->EraseBackground);
    EXPECT_EQ(w->box->Backdrop, nullptr);  // the design-time backdrop never shows
    // Both boxes registered the tick under one name and point at the same index.
    EXPECT_EQ(w->other->MyStyle.MarkFillTexture, s.MarkFillTexture);
    // The registered texture is 17 wide, the same as BoxSize.
    const auto tick = UI_Module::GetTexture(s.MarkFillTexture);
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->Width(), 17);
}

// A plain TEST rather than the fixture, because tickOnOpen must be set before Build and the
// opening log must not be cleared. The expected order shows that SetValue inside Open raises
// Action before its repaint request.
TEST(CheckboxOpenTest, ValueAssignedInOpenRaisesActionWhileOpening) {
    auto* w = new CheckboxWindow;
    w->tickOnOpen = true;
    w->Build();
    // Only the first three entries are compared. Entries logged later by the other boxes' Open
    // handlers are ignored.
    const std::vector<std::string> opening(w->log.begin(), w->log.begin() + 3);
    EXPECT_EQ(opening, (std::vector<std::string>{"box.Open", "box.Action(1)", "Refresh"}));
    EXPECT_TRUE(w->box->Value());
    w->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One transition. The box starts in state from, gets SetValue(assign), and must end in state to
// having logged exactly log.
struct ValueCase {
    const char* name;
    std::int32_t from;
    bool assign;
    std::int32_t to;
    std::vector<std::string> log;
};
// SetValue(true) is silent only from state 1, and SetValue(false) only from state 0. From state 2
// both assignments change the state and raise, even though Value() reads true for 2.
const ValueCase kValueCases[] = {
    {"UncheckedTrueChecks", 0, true, 1, {"box.Action(1)", "Refresh"}},
    {"CheckedTrueDoesNothing", 1, true, 1, {}},
    {"UncheckedFalseDoesNothing", 0, false, 0, {}},
    {"CheckedFalseUnchecks", 1, false, 0, {"box.Action(0)", "Refresh"}},
    {"IndeterminateTrueChecks", 2, true, 1, {"box.Action(1)", "Refresh"}},
    {"IndeterminateFalseUnchecks", 2, false, 0, {"box.Action(0)", "Refresh"}},
};

class CheckboxValueTest : public CheckboxTest, public ::testing::WithParamInterface<ValueCase> {};

// SetState raises its own Action and Refresh, so the log is cleared before the assignment under
// test.
TEST_P(CheckboxValueTest, ChangesAndRaisesOnlyWhenTheReadingDiffers) {
    const ValueCase& c = GetParam();
    w->box->SetState(c.from);
    w->log.clear();
    w->box->SetValue(c.assign);
    EXPECT_EQ(w->box->State(), c.to);
    EXPECT_EQ(w->log, c.log);
}

// Each instantiated test is named after its case, for example
// Transitions/CheckboxValueTest.CheckedTrueDoesNothing/…
INSTANTIATE_TEST_SUITE_P(Transitions, CheckboxValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike SetValue, SetState raises Action and Refresh even when the state does not change (1 then
// 1).
TEST_F(CheckboxTest, EveryStateAssignmentRaisesAction) {
    w->box->SetState(1);
    w->box->SetState(1);
    w->box->SetState(2);
    EXPECT_EQ(w->log, (std::vector<std::string>{"box.Action(1)", "Refresh", "box.Action(1)",
                                                "Refresh", "box.Action(2)", "Refresh"}));
    EXPECT_TRUE(w->box->Value());  // indeterminate reads true
}

TEST_F(CheckboxTest, ActionRunsInsideTheAssignment) {
    // A handler that unticks the other box from its own Action: the other's Action runs
    // before the first handler returns.
    w->box->Action = [this] {
        w->log.push_back("box.Action");
        if (w->box->Value())
            w->other->SetValue(false);
        w->log.push_back("box.Action end");
    };
    w->other->SetValue(true);
    w->log.clear();
    // The nested entries land between "box.Action" and "box.Action end": other's Action and
    // Refresh complete inside box's handler, and box's own Refresh comes only after its handler
    // returns.
    w->box->SetValue(true);
    EXPECT_EQ(w->log, (std::vector<std::string>{"box.Action", "other.Action(0)", "Refresh",
                                                "box.Action end", "Refresh"}));
}

// A release alone toggles; no press is needed first. The box is 150 × 20, so (149, 19) and (0, 0)
// are the inclusive corners of the area that counts. From state 2, a release goes to 0.
TEST_F(CheckboxTest, ClickReleasedInsideToggles) {
    EXPECT_TRUE(w->box->Event_MouseDown(5, 5));
    w->box->Event_MouseUp(149, 19);
    EXPECT_EQ(w->box->State(), 1);
    w->box->Event_MouseUp(0, 0);
    EXPECT_EQ(w->box->State(), 0);
    w->box->SetState(2);
    w->box->Event_MouseUp(3, 3);
    EXPECT_EQ(w->box->State(), 0);  // indeterminate reads true, so a click unchecks
}

TEST_F(CheckboxTest, ReleaseOutsideChangesNothing) {
    // One pixel past each edge of the 150 × 20 box: x −1 and 150, y −1 and 20.
    const std::pair<int, int> outside[] = {{-1, 5}, {150, 5}, {5, -1}, {5, 20}};
    for (const auto& [x, y] : outside) {
        w->box->Event_MouseUp(x, y);
        EXPECT_EQ(w->box->State(), 0) << x << "," << y;
    }
    EXPECT_TRUE(w->log.empty());
}

// Real Qt events are sent through sendEvent. The window is shown and active first so that the
// press can take focus. The release at x = 200 lies past the box's width of 150.
TEST_F(CheckboxTest, PressTakesTheFocusAndKeepsItWhenReleasedOutside) {
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const QPoint inside(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, inside, w->box->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->box, &press);
    const QPoint outside(200, 5);
    QMouseEvent release(QEvent::MouseButtonRelease, outside, w->box->mapToGlobal(outside),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w->box, &release);
    EXPECT_TRUE(w->box->HasFocus());
    EXPECT_EQ(w->box->State(), 0);
}

// A space toggles and reports the key handled. "a", carriage return and tab are reported unhandled
// and leave the value alone.
TEST_F(CheckboxTest, SpaceTogglesOtherKeysPassOn) {
    EXPECT_TRUE(w->box->Event_KeyDown(" "));
    EXPECT_TRUE(w->box->Value());
    EXPECT_TRUE(w->box->Event_KeyDown(" "));
    EXPECT_FALSE(w->box->Value());
    EXPECT_FALSE(w->box->Event_KeyDown("a"));
    EXPECT_FALSE(w->box->Event_KeyDown(std::string(1, '\x0D')));
    EXPECT_FALSE(w->box->Event_KeyDown(std::string(1, '\x09')));
    EXPECT_FALSE(w->box->Value());
}

// Enter and leave events reach the MouseEnter and MouseExit handlers Attach installed, in that
// order.
TEST_F(CheckboxTest, PointerEventsTheClassLeavesAloneReachTheWindow) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w->box->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w->box, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w->box, &leave);
    EXPECT_EQ(w->log, (std::vector<std::string>{"box.MouseEnter", "box.MouseExit"}));
}

// Each of the five font setters logs one Refresh even though every value matches the current one.
// Assigning the Caption field logs nothing. SetBold(true) is mirrored into MyStyle.TextBold as 1.
TEST_F(CheckboxTest, FontSettersRepaintEvenUnchangedCaptionDoesNot) {
    w->box->SetTextFont("System");
    w->box->SetTextSize(0);
    w->box->SetBold(false);
    w->box->SetItalic(false);
    w->box->SetUnderline(false);
    EXPECT_EQ(w->log.size(), 5u);
    w->box->Caption = "Other";
    EXPECT_EQ(w->log.size(), 5u);
    w->box->SetBold(true);
    EXPECT_TRUE(w->box->Bold());
    EXPECT_EQ(w->box->MyStyle.TextBold, 1);
}

// The box's looks on the window colour 0x333538, 20 pixels high: the box at rows 1–17, its
// inside's centre at (8, 9), the tick's opaque pixel (7, 11) at (7, 12).
TEST_F(CheckboxTest, PaintedLooks) {
    const platform::Picture& unticked = w->box->Render();
    SavePng(unticked, "ui_checkbox_unticked");
    EXPECT_EQ(PixelAt(unticked, 8, 0), Hex(0x333538));
    EXPECT_EQ(PixelAt(unticked, 8, 1), Hex(0x202224));
    EXPECT_EQ(PixelAt(unticked, 8, 9), Hex(0x313236));
    EXPECT_NE(PixelAt(unticked, 7, 12), Hex(0xFFFFFF));
    // copy() keeps a detached image as the baseline, so later renders compare against the
    // unticked, unfocused look.
    const QImage plain = unticked.Image().copy();

    // Pointer over and pressed show no look of their own.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w->box->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w->box, &enter);
    // Hover alone produces an identical image.
    EXPECT_EQ(w->box->Render().Image(), plain);
    // The press takes the focus, which shows as the kit's ring over the box's frame (its top
    // row in the gradient's first colour), nothing else.
    w->box->Event_MouseDown(5, 5);
    const platform::Picture& pressed = w->box->Render();
    EXPECT_EQ(PixelAt(pressed, 8, 1), Hex(0x67B2FA));
    EXPECT_EQ(PixelAt(pressed, 8, 9), Hex(0x313236));
    // The ring goes with the focus.
    w->other->SetFocus();
    EXPECT_EQ(w->box->Render().Image(), plain);

    w->box->SetValue(true);
    const platform::Picture& ticked = w->box->Render();
    SavePng(ticked, "ui_checkbox_ticked");
    EXPECT_EQ(PixelAt(ticked, 7, 12), Hex(0xFFFFFF));
    EXPECT_EQ(PixelAt(ticked, 8, 1), Hex(0x202224));

    // Disabled: the inside greys to 0x323232 while the tick's pixel stays white.
    w->box->SetEnabled(false);
    const platform::Picture& disabled = w->box->Render();
    SavePng(disabled, "ui_checkbox_disabled");
    EXPECT_EQ(PixelAt(disabled, 7, 9), Hex(0x323232));  // beside the tick's stroke
    EXPECT_EQ(PixelAt(disabled, 7, 12), Hex(0xFFFFFF));
}

// Disabling the panel greys inPanel's inside. Re-enabling the panel restores the enabled fill at
// the same pixel.
TEST_F(CheckboxTest, DisabledParentGreysTheInside) {
    w->panel->SetEnabled(false);
    const platform::Picture& picture = w->inPanel->Render();
    SavePng(picture, "ui_checkbox_parent_disabled");
    EXPECT_EQ(PixelAt(picture, 8, 9), Hex(0x323232));
    w->panel->SetEnabled(true);
    EXPECT_EQ(PixelAt(w->inPanel->Render(), 8, 9), Hex(0x313236));
}

TEST_F(CheckboxTest, CaptionIsWhiteRightOfTheBox) {
    const platform::Picture& picture = w->box->Render();
    SavePng(picture, "ui_checkbox_caption");
    // Searches only to the right of the 17-pixel box for pixels whose red is above 0x90. The
    // caption's left edge must fall 22 to 24, that is 17 + 5 plus up to two pixels of glyph
    // bearing.
    const QRect text =
        toggles_test::BoundsOf(picture, QRect(17, 0, 133, 20), [](Color c) { return c.r > 0x90; });
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.left(), 22);
    EXPECT_LE(text.left(), 24);
    // At least one pixel inside the caption's bounds must be within 8 levels of white.
    EXPECT_FALSE(toggles_test::BoundsOf(picture, text, [](Color c) {
                     return toggles_test::Near(c, Hex(0xFFFFFF), 8);
                 }).isEmpty());
}

// A disabled box must not look like the enabled ones beside it: its inside's grey 0x323232 is
// within a level of the enabled 0x313236, so the caption is what shows it, dimmed as a disabled
// push button's caption: mix(ToGray(white), ToGray(0x313236), 0.3) = 254 × 0.7 + 50 × 0.3 =
// 177.8 + 15.0 = 192.8 → 0xC0 (ToGray(white) = trunc(254.97) = 254; ToGray(0x313236) =
// trunc(14.65 + 29.35 + 6.16) = 50).
TEST_F(CheckboxTest, DisabledDimsTheCaptionOwnOrThroughItsParent) {
    const QRect caption(22, 0, 128, 20);  // right of the box: x = 17 + 5
    const platform::Picture& enabled = w->box->Render();
    SavePng(enabled, "ui_checkbox_caption_enabled");
    EXPECT_EQ(toggles_test::BrightestIn(enabled, caption), Hex(0xFFFFFF));

    w->box->SetEnabled(false);
    const platform::Picture& disabled = w->box->Render();
    SavePng(disabled, "ui_checkbox_caption_disabled");
    // 0xC0 is the 192.8 worked out in the comment above the test.
    EXPECT_EQ(toggles_test::BrightestIn(disabled, caption), Hex(0xC0C0C0));
    // The box itself is drawn as before: frame, shadow and the inside's grey.
    EXPECT_EQ(PixelAt(disabled, 8, 1), Hex(0x202224));
    EXPECT_EQ(PixelAt(disabled, 8, 9), Hex(0x323232));

    w->box->SetEnabled(true);
    EXPECT_EQ(toggles_test::BrightestIn(w->box->Render(), caption), Hex(0xFFFFFF));

    // Only the direct parent counts, as for the inside.
    w->inPanel->Caption = "Keep";
    const QRect panelCaption(22, 0, 48, 20);
    EXPECT_EQ(toggles_test::BrightestIn(w->inPanel->Render(), panelCaption), Hex(0xFFFFFF));
    w->panel->SetEnabled(false);
    const platform::Picture& inDisabled = w->inPanel->Render();
    SavePng(inDisabled, "ui_checkbox_caption_parent_disabled");
    EXPECT_EQ(toggles_test::BrightestIn(inDisabled, panelCaption), Hex(0xC0C0C0));
}

// The baseline is copied before BoxSize becomes 0. Ticking then requests a repaint, but the
// picture must not change.
TEST_F(CheckboxTest, BoxSizeZeroPaintsNothing) {
    const QImage before = w->box->Render().Image().copy();
    w->box->MyStyle.BoxSize = 0;
    w->box->SetValue(true);
    // Not even the background or the caption: the last paint's pixels stay.
    EXPECT_EQ(w->box->Render().Image(), before);
}

// A 1 × 1 ticked box, then a border width of 10 and a mark size of 0 at full size. Each Render
// must complete without throwing.
TEST_F(CheckboxTest, TinyControlsPaintWithoutFailing) {
    w->box->setGeometry(10, 10, 1, 1);
    w->box->SetValue(true);
    EXPECT_NO_THROW(w->box->Render());
    w->box->MyStyle.BorderWidth = 10;
    w->box->MyStyle.MarkFillKind = 1;
    w->box->MyStyle.MarkSize = 0;
    w->box->setGeometry(10, 10, 150, 20);
    EXPECT_NO_THROW(w->box->Render());
}

}  // namespace
