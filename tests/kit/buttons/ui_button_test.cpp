/*
 * Drives real push buttons, menu buttons and pop-up menus inside a ProbeWindow with synthesised
 * mouse, enter, leave and key events, and checks their state, the order in which their handlers
 * run and how often they ask to repaint. The Counting wrapper counts every Refresh call so that a
 * test can tell whether a change repainted. ButtonFixture builds a window with a container button
 * and the button under test, and routes Open, Action and MouseExit into a shared log. It closes
 * the window and flushes deferred deletes afterwards. UI_Module defaults are reset before and
 * after each test, so registry and style state do not leak between tests. RegistryTest checks how
 * styles stored in UI_Module::Styles and StylesVersion reach a control when it opens.
 */
#include "kit/buttons/ui_button.h"

#include "buttons_test_util.h"
#include "kit/base/ui_module.h"
#include "kit/buttons/ui_menubutton.h"
#include "kit/buttons/ui_popupmenu.h"
#include "platform/base/clock.h"
#include "platform/base/timer.h"
#include "platform/job/thread.h"
#include "platform/ui/dialogs.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>

#include <string>
#include <vector>

namespace {

using namespace buttonstest;

/// Counts the repaints the control asks for.
template <typename Base>
class Counting : public Base {
public:
    using Base::Base;
    // The counter is raised before the call is forwarded, so the base class still repaints as
    // usual.
    int refreshes = 0;
    void Refresh(bool erase) override {
        ++refreshes;
        Base::Refresh(erase);
    }
};

using CountingButton = Counting<UI_Button>;
using CountingMenuButton = Counting<UI_MenuButton>;

// T is the button type under test. The container is a counting button that serves as a place to
// move the focus to and as a parent for nested buttons.
template <typename T>
class ButtonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        UI_Module::ResetDefaults();
        w = new ProbeWindow;
        w->layout = [this](ProbeWindow& win) {
            win.SetWidth(300);
            win.SetHeight(200);
            container = &win.Add<Counting<UI_Button>>([](auto& c) {
                c.SetName("Container");
                c.SetLeft(150);
                c.SetTop(100);
                c.SetWidth(120);
                c.SetHeight(60);
            });
            // The setup runs while the window builds, before the control opens, so values set here
            // can be replaced by the opening step. The CaptionAlign of 0 is expected to read 3
            // afterwards.
            button = &win.Add<T>([](T& b) {
                b.SetName("Do_Button");
                b.SetLeft(10);
                b.SetTop(10);
                b.SetWidth(100);
                b.SetHeight(25);
                b.SetCaption("Do the Job");
                b.CaptionAlign = 0;
            });
            // The Open handler logs the width mode in force when it runs. "Open:1" shows the
            // built-in style was already filled in by then.
            button->Open = [this] {
                log.push_back("Open:" + std::to_string(button->MyStyle.WidthMode));
            };
            // The Action records whether the button is still held and whether the pointer counts
            // as over at the moment it runs, which lets tests check the order of steps.
            button->Action = [this] {
                log.push_back("Action:" + std::string(button->IsMouseDown() ? "down" : "up") +
                              (button->IsMouseOver() ? ",over" : ""));
            };
            button->MouseExit = [this] { log.push_back("MouseExit"); };
        };
        w->Build();
    }
    // Deferred deletes are flushed so the window is really gone before the next test builds one.
    void TearDown() override {
        w->Close();
        FlushDeletes();
        UI_Module::ResetDefaults();
    }

    ProbeWindow* w = nullptr;
    T* button = nullptr;
    Counting<UI_Button>* container = nullptr;
    std::vector<std::string> log;
};

using PushButtonTest = ButtonFixture<CountingButton>;
using MenuButtonTest = ButtonFixture<CountingMenuButton>;

TEST_F(PushButtonTest, OpenStepCentresTheCaptionTakesTheFocusAndFillsTheBuiltInStyle) {
    EXPECT_EQ(button->CaptionAlign, 3);
    EXPECT_TRUE(button->AcceptFocus());
    EXPECT_FALSE(button->UseFocusRing);
    EXPECT_EQ(button->MyStyle, UI_ButtonStyle::BuiltIn());
    // RealWidth stays 0 until the first paint, which is what the pointer-over test relies on.
    EXPECT_EQ(button->RealWidth(), 0);
    // The window's Open handler runs after the style is filled.
    EXPECT_EQ(log, (std::vector<std::string>{"Open:1"}));
}

// Release counts as inside only strictly within the box: x 0 and y 0 are outside, and so are x 100
// and y 25. Point (99, 24) is inside. Whether the Action ran is also whether the pointer counts as
// over after release.
TEST_F(PushButtonTest, ReleaseInsideIsStrictOnEveryEdge) {
    struct Case {
        const char* name;
        int x, y;
        bool action;
    };
    // clang-format off
    const Case cases[] = {
        {"LeftColumnIsOutside",    0, 10, false},
        {"TopRowIsOutside",       50,  0, false},
        {"BottomRightIsInside",   99, 24, true},
        {"RightOfTheControl",    100, 10, false},
        {"BelowTheControl",       50, 25, false},
        {"Middle",                50, 12, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        log.clear();
        // Every release ends the press, so each case presses again in the middle first.
        Press(button, {50, 12});
        EXPECT_TRUE(button->IsMouseDown()) << c.name;
        Release(button, {c.x, c.y});
        EXPECT_FALSE(button->IsMouseDown()) << c.name;
        EXPECT_EQ(button->IsMouseOver(), c.action) << c.name;
        EXPECT_EQ(log,
                  c.action ? std::vector<std::string>{"Action:up"} : std::vector<std::string>{})
            << c.name;
    }
}

// Exactly one repaint follows the press. The Action runs before the release's repaint and while
// the pointer is not yet counted as over. The log keeps "Open:1" because it is never cleared here.
TEST_F(PushButtonTest, ActionRunsBeforeThePointerOverStateAndTheRepaint) {
    int refreshesAtAction = -1;
    button->Action = [&] {
        refreshesAtAction = button->refreshes;
        log.push_back(button->IsMouseOver() ? "over" : "not over");
    };
    Press(button, {50, 12});
    const int afterPress = button->refreshes;
    EXPECT_EQ(afterPress, 1);
    Release(button, {50, 12});
    EXPECT_EQ(log, (std::vector<std::string>{"Open:1", "not over"}));
    EXPECT_EQ(refreshesAtAction, afterPress);
    EXPECT_EQ(button->refreshes, afterPress + 1);
    EXPECT_TRUE(button->IsMouseOver());
}

// The focus only moves once the window is shown and active. The press alone takes it from the
// container.
TEST_F(PushButtonTest, PressTakesTheFocusBeforeTheAction) {
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    container->SetFocus();
    Press(button, {50, 12});
    EXPECT_EQ(w->Focus(), button);
    Release(button, {50, 12});
    EXPECT_EQ(log.back(), "Action:up");
}

// The first pass disables the button itself. The second adds a new button to the container and
// disables the container only. In both passes a press and release must leave it not down,
// unrepainted, silent and unfocused.
TEST_F(PushButtonTest, PressOnADisabledButtonIsRefused) {
    for (const bool parentOnly : {false, true}) {
        log.clear();
        auto* b = button;
        if (parentOnly) {
            // A button inside a disabled container counts as disabled.
            b = new CountingButton(container);
            b->SetWidth(50);
            b->SetHeight(20);
            container->SetEnabled(false);
        } else {
            b->SetEnabled(false);
        }
        const int before = b->refreshes;
        Press(b, {10, 10});
        Release(b, {10, 10});
        EXPECT_FALSE(b->IsMouseDown()) << parentOnly;
        EXPECT_EQ(b->refreshes, before) << parentOnly;
        EXPECT_TRUE(log.empty()) << parentOnly;
        EXPECT_NE(w->Focus(), b) << parentOnly;
    }
}

// Over is judged by x against RealWidth alone: with 0 before any paint, only x <= 0 counts.
// Afterwards x = RealWidth still counts as over, whatever the y.
TEST_F(PushButtonTest, PointerOverComparesWithTheDrawnWidthOnly) {
    // Before the first paint only x <= 0 counts as over.
    Move(button, {0, 12});
    EXPECT_TRUE(button->IsMouseOver());
    Move(button, {1, 12});
    EXPECT_FALSE(button->IsMouseOver());

    button->Render();  // width mode 1: the box is caption + 30 wide, narrower than 100
    const int real = button->RealWidth();
    ASSERT_GT(real, 30);
    ASSERT_LT(real, 100);
    const int before = button->refreshes;
    Move(button, {real, 200});  // the height is not tested
    EXPECT_TRUE(button->IsMouseOver());
    // A repaint follows only a change of the over state: entering gives +1, a move within gives
    // nothing, leaving gives +2 in all.
    Move(button, {real - 1, 3});  // no change: no repaint
    EXPECT_EQ(button->refreshes, before + 1);
    Move(button, {real + 1, 3});
    EXPECT_FALSE(button->IsMouseOver());
    EXPECT_EQ(button->refreshes, before + 2);

    // A disabled button never counts as over, even at x 0.
    button->SetEnabled(false);
    Move(button, {0, 3});
    EXPECT_FALSE(button->IsMouseOver());
}

// The keys push with the button held down, so the Action logs "down", unlike a click. The window's
// KeyDown handler reports the key handled, yet each of the three keys still reaches it. An
// ordinary letter reaches it too and runs no Action.
TEST_F(PushButtonTest, SpaceReturnAndEnterPushOnceAndAreNeverReportedHandled) {
    // Manual timers move Ticks only when the yield hook advances them, which makes the length of
    // the hold exact and checkable.
    platform::ScopedManualTimers timers;
    int yields = 0;
    auto previous = platform::SetYieldHook([&] {
        ++yields;
        timers->Advance(17);  // about one tick per pass
    });
    bool windowGotKey = false;
    w->KeyDown = [&](const std::string&) {
        windowGotKey = true;
        return true;
    };
    struct Case {
        const char* name;
        int qtKey;
        QString text;
    };
    const Case cases[] = {{"Space", Qt::Key_Space, " "},
                          {"Return", Qt::Key_Return, "\r"},
                          {"Enter", Qt::Key_Enter, "\r"}};
    for (const Case& c : cases) {
        log.clear();
        yields = 0;
        // The start is read before the key is sent, so the 12 to 13 ticks span the Action and the
        // hold that follows it.
        const std::int64_t start = platform::Ticks();
        Key(button, c.qtKey, c.text);
        EXPECT_EQ(log, (std::vector<std::string>{"Action:down"})) << c.name;
        EXPECT_FALSE(button->IsMouseDown()) << c.name;
        // Held for at least 12 ticks counted from before the Action.
        EXPECT_GE(platform::Ticks() - start, 12) << c.name;
        EXPECT_LE(platform::Ticks() - start, 13) << c.name;
        EXPECT_GT(yields, 0) << c.name;
        // Not reported as handled: the key goes on to the window.
        EXPECT_TRUE(windowGotKey) << c.name;
        windowGotKey = false;
    }
    log.clear();
    Key(button, Qt::Key_A, "a");
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(windowGotKey);
    // The previous yield hook is put back so later tests yield normally.
    platform::SetYieldHook(previous);
}

// An Action that already used up more than the hold time leaves nothing to wait for, so Push
// yields 0 times. With the Action cleared, the pressed look is still held by yielding at least
// once, and the button then releases.
TEST_F(PushButtonTest, PushAfterALongActionReleasesAtOnce) {
    platform::ScopedManualTimers timers;
    int yields = 0;
    auto previous = platform::SetYieldHook([&] {
        ++yields;
        timers->Advance(17);
    });
    button->Action = [&] { timers->Advance(1000); };
    button->Push();
    EXPECT_EQ(yields, 0);
    EXPECT_FALSE(button->IsMouseDown());
    // Without a handler the button still shows the pressed look and releases.
    button->Action.Clear();
    button->Push();
    EXPECT_GE(yields, 1);
    EXPECT_FALSE(button->IsMouseDown());
    platform::SetYieldHook(previous);
}

// Leaving with the pointer over clears over, logs MouseExit and repaints once. While the button
// holds the window's focus, MouseExit is still logged but no repaint is asked for.
TEST_F(PushButtonTest, LeavingRaisesMouseExitAndRepaintsUnlessTheButtonHoldsTheFocus) {
    Move(button, {0, 1});
    ASSERT_TRUE(button->IsMouseOver());
    int before = button->refreshes;
    Leave(button);
    EXPECT_FALSE(button->IsMouseOver());
    EXPECT_EQ(log.back(), "MouseExit");
    EXPECT_EQ(button->refreshes, before + 1);

    // SetFocus makes the button the window's focus control without the window being shown.
    button->SetFocus();  // the window's focus control, even while the window is inactive
    ASSERT_EQ(w->Focus(), button);
    before = button->refreshes;
    Leave(button);
    EXPECT_EQ(log.back(), "MouseExit");
    EXPECT_EQ(button->refreshes, before);
}

// Gaining the focus repaints once. Losing it to the container while the pointer is over the button
// asks for no repaint.
TEST_F(PushButtonTest, FocusRepaints) {
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    container->SetFocus();
    int before = button->refreshes;
    button->SetFocus();
    EXPECT_EQ(button->refreshes, before + 1);
    // Losing the focus while the pointer is over the button does not repaint.
    Move(button, {0, 1});
    before = button->refreshes;
    container->SetFocus();
    EXPECT_EQ(button->refreshes, before);
}

// The new caption reads back through both Caption() and Text, and setting it asks for no repaint.
TEST_F(PushButtonTest, CaptionSetterDoesNotRepaint) {
    const int before = button->refreshes;
    button->SetCaption("Preview");
    EXPECT_EQ(button->Caption(), "Preview");
    EXPECT_EQ(button->Text, "Preview");
    EXPECT_EQ(button->refreshes, before);
}

TEST_F(MenuButtonTest, BehavesAsThePushButtonExceptForTheFocus) {
    EXPECT_EQ(button->CaptionAlign, 3);
    EXPECT_EQ(button->MyStyle, UI_ButtonStyle::BuiltIn());
    // Before any paint, a release at x 0 is outside, so this click logs nothing beyond "Open:1".
    // The click at (5, 5) does act.
    Press(button, {0, 12});
    Release(button, {0, 12});
    EXPECT_EQ(log, (std::vector<std::string>{"Open:1"}));
    Press(button, {5, 5});
    Release(button, {5, 5});
    EXPECT_EQ(log.back(), "Action:up");

    // Gaining the focus repaints once, with the pointer over it or not: its look ignores the
    // focus, but the focus ring shows.
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    container->SetFocus();
    Move(button, {0, 1});
    ASSERT_TRUE(button->IsMouseOver());
    int before = button->refreshes;
    // Unlike the push button, the menu button repaints on focus gain with the pointer over it, and
    // again when the pointer leaves while it holds the focus.
    button->SetFocus();
    EXPECT_EQ(button->refreshes, before + 1);
    // Its look ignores the focus, so leaving repaints also while it holds the focus.
    before = button->refreshes;
    Leave(button);
    EXPECT_EQ(button->refreshes, before + 1);
    container->SetFocus();
    Move(button, {button->RealWidth() + 1, 1});  // right of the drawn box: not over
    ASSERT_FALSE(button->IsMouseOver());
    before = button->refreshes;
    button->SetFocus();
    EXPECT_EQ(button->refreshes, before + 1);
}

// A command chosen from the menu that the button's Action opens: the pointer went into the
// menu (the leave came while the Action ran) and is wherever the menu was when it closes. The
// look follows the pointer as it is then, not the release that opened the menu.
TEST_F(MenuButtonTest, AfterAnActionThatTookThePointerTheLookFollowsThePointer) {
    // The window must be exposed so that mapToGlobal and QCursor::setPos refer to real screen
    // places. Render fixes RealWidth, which must exceed 10 for x 5 to fall inside.
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    button->Render();
    ASSERT_GT(button->RealWidth(), 10);
    struct Case {
        const char* name;
        bool leaves;        // the Action's menu takes the pointer
        QPoint pointerEnd;  // in the button's coordinates, where the pointer is afterwards
        bool over;
    };
    // clang-format off
    const Case cases[] = {
        {"NothingTookThePointer",     false, {5, 5},    true},
        {"MenuClosedElsewhere",       true,  {5, 150},  false},
        {"MenuClosedOverTheButton",   true,  {5, 5},    true},
        {"RightOfTheDrawnButton",     true,  {-1, 5},   false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A negative x stands for "right of the drawn box": RealWidth + 2 is known only after
        // Render and still lies inside the 100-pixel control.
        const QPoint end = c.pointerEnd.x() < 0 ? QPoint(button->RealWidth() + 2, 5) : c.pointerEnd;
        // Each case replaces the Action, and it reads the case by reference while the release
        // runs. Over afterwards follows where the cursor ends, not the release point.
        button->Action = [&] {
            if (c.leaves)
                Leave(button);
            QCursor::setPos(button->mapToGlobal(end));
        };
        Press(button, {5, 5});
        Release(button, {5, 5});
        EXPECT_EQ(button->IsMouseOver(), c.over) << c.name;
    }
}

// A button set not to take the focus keeps it where it was when clicked, yet still acts.
TEST_F(PushButtonTest, APressLeavesTheFocusWhenTheButtonIsSetNotToTakeIt) {
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // With focus taking turned off, the press still holds the button down and the release still
    // acts, but the focus stays on the container throughout.
    button->SetAcceptFocus(false);
    container->SetFocus();
    Press(button, {50, 12});
    EXPECT_TRUE(button->IsMouseDown());
    EXPECT_EQ(w->Focus(), container);
    Release(button, {50, 12});
    EXPECT_EQ(log.back(), "Action:up");
    EXPECT_EQ(w->Focus(), container);
}

TEST_F(MenuButtonTest, KeysPushAndTheIconSetterDoesNotRepaint) {
    platform::ScopedManualTimers timers;
    auto previous = platform::SetYieldHook([&] { timers->Advance(17); });
    // Space pushes the menu button with it held down, as it does a push button. Assigning a new
    // Icon then asks for no repaint.
    Key(button, Qt::Key_Space, " ");
    EXPECT_EQ(log.back(), "Action:down");
    platform::SetYieldHook(previous);
    const int before = button->refreshes;
    button->Icon = platform::Picture::New(20, 20);
    EXPECT_EQ(button->refreshes, before);
}

// Each test opens at most one window through Open, so TearDown closes one only if it was made.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override { UI_Module::ResetDefaults(); }
    void TearDown() override {
        if (w) {
            w->Close();
            FlushDeletes();
        }
        UI_Module::ResetDefaults();
    }
    // Open builds a window holding one control of type T and returns it. The layout stores the
    // control into made while Build runs, before Open returns.
    template <typename T>
    T& Open(const std::function<void(T&)>& stored = {}) {
        w = new ProbeWindow;
        T* made = nullptr;
        w->layout = [&](ProbeWindow& win) { made = &win.Add<T>(stored); };
        w->Build();
        return *made;
    }
    ProbeWindow* w = nullptr;
};

// Several fields differ from the built-in style, so equality with it shows that a stored string
// was decoded and applied.
UI_ButtonStyle CustomButtonStyle() {
    UI_ButtonStyle s = UI_ButtonStyle::BuiltIn();
    s.CornerRadius = 2;
    s.FillKind = 1;
    s.FillColor1 = platform::RGB(0x11, 0x22, 0x33);
    s.WidthMode = 0;
    s.TextFont = "Liberation Serif";
    return s;
}

// The scripted dialogs record any message instead of showing it, so an empty list means none of
// the three classes complained. Each of the three Open handlers ran.
TEST_F(RegistryTest, TheThreeKitClassesOpenWithoutTheMisuseMessage) {
    platform::ScopedScriptedDialogs dialogs;
    w = new ProbeWindow;
    int opened = 0;
    w->layout = [&](ProbeWindow& win) {
        win.Add<UI_Button>().Open = [&] { ++opened; };
        win.Add<UI_MenuButton>().Open = [&] { ++opened; };
        win.Add<UI_PopupMenu>().Open = [&] { ++opened; };
    };
    w->Build();
    EXPECT_EQ(opened, 3);
    EXPECT_TRUE(dialogs->shown.empty());
}

// The registry exists but holds only another class's key, so the button falls back to the built-in
// style.
TEST_F(RegistryTest, ARegistryWithoutTheKeyGivesTheBuiltInStyle) {
    UI_Module::Styles.emplace();
    (*UI_Module::Styles)["UI_Checkbox"] = std::string(20, '\x07');
    EXPECT_EQ(Open<UI_Button>().MyStyle, UI_ButtonStyle::BuiltIn());
}

// The single "UI_Button" key styles both classes. The first window is closed and flushed before
// Open replaces w.
TEST_F(RegistryTest, TheButtonKeyStylesPushButtonsAndMenuButtonsAlike) {
    UI_Module::Styles.emplace();
    (*UI_Module::Styles)["UI_Button"] = CustomButtonStyle().StringValue(false);
    EXPECT_EQ(Open<UI_Button>().MyStyle, CustomButtonStyle());
    w->Close();
    FlushDeletes();
    EXPECT_EQ(Open<UI_MenuButton>().MyStyle, CustomButtonStyle());
}

// The stored string is marked as layout "1.0.1" and must come back equal to the current style.
// TextureIndex 0 afterwards shows the arrows picture was not registered.
TEST_F(RegistryTest, PopupConvertsAStoredStyleFromItsLayoutVersion) {
    const UI_PopupMenuStyle current = UI_PopupMenuStyle::BuiltIn(9);
    const std::string now = current.StringValue(false);
    // The same record in the "1.0.1" layout: pressed caption (49–82) before pressed fill.
    const std::string old =
        now.substr(0, 49) + now.substr(59, 34) + now.substr(49, 10) + now.substr(93);
    UI_Module::Styles.emplace();
    (*UI_Module::Styles)["UI_PopupMenu"] = old;
    UI_Module::StylesVersion.emplace();
    (*UI_Module::StylesVersion)["UI_PopupMenu"] = "1.0.1";
    const UI_PopupMenu& popup = Open<UI_PopupMenu>();
    EXPECT_EQ(popup.MyStyle, current);
    // The stored style is taken whole: the arrows picture is not registered.
    EXPECT_EQ(UI_Module::TextureIndex("Arrows"), 0);
}

// The "1.0" layout moves the first byte of the "1.0.1" record to position 21. With no version
// registry at all, the popup must treat the string as "1.0" and undo both reorderings.
TEST_F(RegistryTest, PopupWithoutAVersionRegistryReadsLayoutOneDotZero) {
    const std::string now = UI_PopupMenuStyle::BuiltIn(3).StringValue(false);
    // "1.0" holds the radius at byte 21 and the header one byte earlier.
    const std::string v101 =
        now.substr(0, 49) + now.substr(59, 34) + now.substr(49, 10) + now.substr(93);
    const std::string v10 = v101.substr(1, 21) + v101.substr(0, 1) + v101.substr(22);
    UI_Module::Styles.emplace();
    (*UI_Module::Styles)["UI_PopupMenu"] = v10;
    EXPECT_EQ(Open<UI_PopupMenu>().MyStyle, UI_PopupMenuStyle::BuiltIn(3));
}

// An empty or unknown name is stored while the built-in style is kept. A known name decodes its
// string into MyStyle, and none of the three asks for a repaint.
TEST_F(RegistryTest, NamedStyleSelection) {
    UI_Module::Styles.emplace();
    (*UI_Module::Styles)["Dark"] = CustomButtonStyle().StringValue(false);
    auto& button = Open<Counting<UI_Button>>();
    const int before = button.refreshes;

    button.SetSpecialStyle("");
    EXPECT_EQ(button.SpecialStyle(), "");
    EXPECT_EQ(button.MyStyle, UI_ButtonStyle::BuiltIn());

    button.SetSpecialStyle("Missing");
    EXPECT_EQ(button.SpecialStyle(), "Missing");
    EXPECT_EQ(button.MyStyle, UI_ButtonStyle::BuiltIn());

    button.SetSpecialStyle("Dark");
    EXPECT_EQ(button.SpecialStyle(), "Dark");
    EXPECT_EQ(button.MyStyle, CustomButtonStyle());
    EXPECT_EQ(button.refreshes, before);  // shown at the next paint, not asked for

    // The menu button stores the name and keeps its style.
    UI_MenuButton menu;
    // The menu button is made outside any window and never opens, so its style is set by hand
    // before the name is tried.
    menu.MyStyle = UI_ButtonStyle::BuiltIn();
    menu.SetSpecialStyle("Dark");
    EXPECT_EQ(menu.SpecialStyle(), "Dark");
    EXPECT_EQ(menu.MyStyle, UI_ButtonStyle::BuiltIn());

    // The pop-up menu takes the stored string unchanged, without version conversion.
    const std::string popupString = UI_PopupMenuStyle::BuiltIn(4).StringValue(false);
    (*UI_Module::Styles)["Popup"] = popupString;
    // The pop-up is also made outside a window. Its style's string must match the stored one byte
    // for byte.
    UI_PopupMenu popup;
    popup.SetSpecialStyle("Popup");
    EXPECT_EQ(popup.MyStyle.StringValue(false), popupString);
}

TEST_F(RegistryTest, NamedStyleWithoutARegistryStoresTheNameOnly) {
    // SetUp reset the defaults and no registry was created, so only the name is stored and the
    // style stays built in.
    auto& button = Open<UI_Button>();
    button.SetSpecialStyle("Dark");
    EXPECT_EQ(button.SpecialStyle(), "Dark");
    EXPECT_EQ(button.MyStyle, UI_ButtonStyle::BuiltIn());
}

}  // namespace
