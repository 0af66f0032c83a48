// The real program's windows that belong to another window, on an X server with no window
// manager and under openbox: each is transient for the window it belongs to, opens centred over
// it (the preview at its own place), stays above it after a click on that window, and, once
// closed, leaves the keyboard with that window without burying the windows that stay open.

#include "main/x_driver.h"
#include "support/busy_machine.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;

// The place of every window of the program, its stacking and who has the keyboard, for the
// failure's reader.
std::string Scene() {
    std::string said = "stacking, lowest first:";
    for (const std::string& id : StackingBottomToTop()) {
        for (const XWindow& w : VisibleWindows()) {
            if (w.id == id)
                said += " " + id + " \"" + w.name + "\"";
        }
    }
    return said + "; keyboard at " + Xdo({"getwindowfocus"});
}

// A click on the main window where no window of the program stands over it (its lower right
// corner, below More Options, Settings, the editor and the preview), then the pointer away.
void ClickTheMainWindow(const MainWindowAt& main) {
    main.Click(540, 370);
    PointerAway();
}

std::optional<XWindow> Start(Program& program) {
    if (!program.WaitForStarted())
        return std::nullopt;
    return PassFirstStart();
}

// "?", the menu bar's third title, clicked; its menu's first item, "Translate", chosen with the
// keys. The editor's window, once it is on the screen; none, said, when the menu did not open.
std::optional<XWindow> OpenTheEditor(const MainWindowAt& main) {
    const std::set<std::string> before = Ids();
    main.Click(102, 8 - main.Bar());
    if (!WaitForWindowWhere([&before](const XWindow& w) { return !before.count(w.id); })) {
        ADD_FAILURE() << "the \"?\" menu did not open";
        return std::nullopt;
    }
    Keys({"Down", "Return"});
    return WaitForWindow("Translate");
}

}  // namespace

// F8 twice opens two Settings over the main window. A click on the main window leaves both
// above it; Apply in the second closes it, and the keyboard goes back to the main window while
// the first Settings stays above it.
TEST(OwnersSmoke, ASecondSettingsClosesWithoutBuryingTheFirst) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    testsupport::TempFolder temp;
    Program program(temp.Path());
    const std::optional<XWindow> main = Start(program);
    ASSERT_TRUE(main);
    const MainWindowAt window{*main};

    Keys({"F8"});
    const auto first = WaitForWindow("Settings");
    ASSERT_TRUE(first) << "F8 opened no Settings";
    ASSERT_TRUE(WaitForFocus(first->id)) << "Settings never took the keyboard";
    Keys({"F8"});
    const auto second = WaitForWindow("Settings", 0, {first->id});
    ASSERT_TRUE(second) << "F8 over Settings opened no second Settings";
    for (const XWindow* settings : {&*first, &*second}) {
        EXPECT_EQ(TransientFor(settings->id), main->id) << "a Settings belongs to no window";
        ExpectCentredOver(*settings, *main, "Settings");
    }

    ClickTheMainWindow(window);
    EXPECT_TRUE(IsAbove(first->id, main->id)) << Scene();
    EXPECT_TRUE(IsAbove(second->id, main->id)) << Scene();
    Shot("owners_", "two_settings");

    // "Apply", at the lower right of the second Settings' content (380 x 204).
    ClickIn(*second, 319, 169);
    ASSERT_TRUE(WaitUntilGone(second->id)) << "Apply left the second Settings open";
    PointerAway();
    EXPECT_TRUE(WaitForFocus(main->id)) << "the keyboard did not come back to the main window";
    EXPECT_TRUE(IsAbove(first->id, main->id)) << "the first Settings went under: " << Scene();
    Shot("owners_", "first_settings_left");

    Keys({"ctrl+q"});
    ASSERT_TRUE(program.Process().waitForFinished(testsupport::kBusyMachineWaitMs));
    EXPECT_EQ(program.Process().exitCode(), 0);
}

// A skin made smaller: ticking "Do not change logo size" in More Options gives the logo-size
// notice, which belongs to More Options: transient for it, centred over it, above it and the
// main window after a click there. Its "Ok" gives the keyboard back to More Options, which
// stays above the main window.
TEST(OwnersSmoke, TheLogoNoticeBelongsToMoreOptions) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    testsupport::TempFolder temp;
    fs::create_directories(temp / "skins");
    for (const char* name : {"tidewater.xml", "tidewater.png"})
        fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "examples" / name, temp / "skins" / name);
    // A "Border" job that cannot make the skin smaller fails, and the window opens with its
    // values: 1024 x 768 made 640 x 480.
    Program program(temp.Path(), {},
                    {"-w", "640", "-r", "border",
                     QString::fromStdString((temp / "skins" / "tidewater.xml").string()),
                     QString::fromStdString((temp / "skins" / "small.xml").string())});
    const std::optional<XWindow> main = Start(program);
    ASSERT_TRUE(main);
    const MainWindowAt window{*main};

    window.Click(361, 32);   // the "Options" step
    window.Click(31, 148);   // "More Options"
    window.Click(284, 148);  // its "Options" button
    const auto more = WaitForWindow("More Options");
    ASSERT_TRUE(more) << "no More Options";
    EXPECT_EQ(TransientFor(more->id), main->id) << "More Options belongs to no window";
    ASSERT_TRUE(WaitForFocus(more->id)) << "More Options never took the keyboard";
    // "Do not change logo size" has the focus.
    Keys({"space"});
    const auto notice = WaitForWindow("Malvoren Tool", 367);
    ASSERT_TRUE(notice) << "no logo-size notice";
    EXPECT_EQ(TransientFor(notice->id), more->id) << "the notice does not belong to More Options";
    ExpectCentredOver(*notice, *more, "the logo-size notice");

    ClickTheMainWindow(window);
    EXPECT_TRUE(IsAbove(notice->id, more->id)) << Scene();
    EXPECT_TRUE(IsAbove(more->id, main->id)) << Scene();
    Shot("owners_", "logo_notice");

    // The notice's "Ok", at its lower right.
    ClickIn(*notice, notice->width - 60, notice->height - 35);
    ASSERT_TRUE(WaitUntilGone(notice->id)) << "Ok left the notice open";
    PointerAway();
    EXPECT_TRUE(WaitForFocus(more->id)) << "the keyboard did not come back to More Options";
    EXPECT_TRUE(IsAbove(more->id, main->id)) << "More Options went under: " << Scene();
    Shot("owners_", "more_options_left");

    Keys({"ctrl+q"});
    ASSERT_TRUE(program.Process().waitForFinished(testsupport::kBusyMachineWaitMs));
    EXPECT_EQ(program.Process().exitCode(), 0);
}

// "?" > "Translate" opens the translation editor, modal within the main window: transient for
// it, centred over it, above it with the keyboard after a click on the main window; closed, it
// leaves the keyboard with the main window.
TEST(OwnersSmoke, TheTranslationEditorStaysOverTheMainWindow) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    testsupport::TempFolder temp;
    Program program(temp.Path());
    const std::optional<XWindow> main = Start(program);
    ASSERT_TRUE(main);
    const MainWindowAt window{*main};

    const auto editor = OpenTheEditor(window);
    ASSERT_TRUE(editor) << "no translation editor";
    EXPECT_EQ(TransientFor(editor->id), main->id) << "the editor belongs to no window";
    ExpectCentredOver(*editor, *main, "the translation editor");
    ASSERT_TRUE(WaitForFocus(editor->id)) << "the editor never took the keyboard";

    ClickTheMainWindow(window);
    EXPECT_TRUE(IsAbove(editor->id, main->id)) << Scene();
    EXPECT_TRUE(WaitForFocus(editor->id)) << "the blocked main window took the keyboard";
    Shot("owners_", "editor");

    ASSERT_TRUE(CloseBox(editor->id)) << "the editor takes no close request";
    ASSERT_TRUE(WaitUntilGone(editor->id)) << "the editor stayed";
    PointerAway();
    EXPECT_TRUE(WaitForFocus(main->id)) << "the keyboard did not come back to the main window";

    Keys({"ctrl+q"});
    ASSERT_TRUE(program.Process().waitForFinished(testsupport::kBusyMachineWaitMs));
    EXPECT_EQ(program.Process().exitCode(), 0);
}

// After a job, "Preview Skin" opens the preview, which belongs to the main window: transient
// for it, above it after a click there, minimised and brought back with it (whichever of the
// two had the keyboard), yet at its own place, the top left of the main window's monitor, at
// the skin's size (1024 x 768 made 640 wide: 640 x 480).
TEST(OwnersSmoke, ThePreviewBelongsToTheMainWindowAtTheScreensTopLeft) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    testsupport::TempFolder temp;
    fs::create_directories(temp / "skins");
    for (const char* name : {"tidewater.xml", "tidewater.png"})
        fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "examples" / name, temp / "skins" / name);
    Program program(temp.Path());
    const std::optional<XWindow> main = Start(program);
    ASSERT_TRUE(main);
    const MainWindowAt window{*main};

    ASSERT_TRUE(ChooseInput(window, temp / "skins" / "tidewater.xml"));
    FillFilesPage(window, temp / "skins" / "small.xml", "640");
    ChooseResize(window, Resize::Simple);
    DoTheJob(window);
    ASSERT_TRUE(WaitForText(temp / "app" / "Malvoren log.txt", "Finished in"))
        << "the job did not end";
    // "Preview Skin", fitted to its caption with its right edge kept at 187 + 188 = 375.
    window.Click(345, 333);
    const auto preview = WaitForWindow("Skin Preview");
    ASSERT_TRUE(preview) << "no preview";
    EXPECT_EQ(TransientFor(preview->id), main->id) << "the preview belongs to no window";
    const ScreenBox monitor = PrimaryMonitor();
    EXPECT_EQ(preview->x, monitor.x);
    EXPECT_EQ(preview->y, monitor.y);
    EXPECT_EQ(preview->width, 640);
    EXPECT_EQ(preview->height, 480);

    ClickTheMainWindow(window);
    EXPECT_TRUE(IsAbove(preview->id, main->id)) << Scene();
    Shot("owners_", "preview");

    // A window manager minimises it with the main window, and brings it back with it.
    if (UnderWindowManager()) {
        ASSERT_TRUE(WaitForFocus(main->id)) << "the click left the keyboard elsewhere";
        Xdo({"windowminimize", QString::fromStdString(main->id)});
        EXPECT_TRUE(WaitUntilGone(main->id)) << "the main window stayed";
        EXPECT_TRUE(WaitUntilGone(preview->id)) << "the preview stayed without its main window";
        Xdo({"windowactivate", QString::fromStdString(main->id)});
        for (const std::string& id : {main->id, preview->id}) {
            EXPECT_TRUE(
                WaitForWindowWhere([&id](const XWindow& w) { return w.id == id; }).has_value())
                << id << " stayed minimised: " << Scene();
        }
        EXPECT_TRUE(IsAbove(preview->id, main->id)) << Scene();

        // Again with the keyboard at the preview: the main window's minimise, which openbox
        // spreads to the preview, is not the preview's own, and both stay minimised.
        Xdo({"windowactivate", QString::fromStdString(preview->id)});
        ASSERT_TRUE(WaitForFocus(preview->id)) << "the preview never took the keyboard";
        Xdo({"windowminimize", QString::fromStdString(main->id)});
        ASSERT_TRUE(WaitForMinimised(main->id))
            << "the main window was never seen minimised: " << Scene();
        ASSERT_TRUE(WaitForAnswers(main->id)) << "the program or openbox did not answer";
        EXPECT_TRUE(IsMinimised(main->id)) << "the main window came back: " << Scene();
        EXPECT_TRUE(IsMinimised(preview->id)) << "the preview came back: " << Scene();
        Xdo({"windowactivate", QString::fromStdString(main->id)});
        for (const std::string& id : {main->id, preview->id}) {
            EXPECT_TRUE(
                WaitForWindowWhere([&id](const XWindow& w) { return w.id == id; }).has_value())
                << id << " stayed minimised: " << Scene();
        }
    }

    Keys({"ctrl+q"});
    ASSERT_TRUE(program.Process().waitForFinished(testsupport::kBusyMachineWaitMs));
    EXPECT_EQ(program.Process().exitCode(), 0);
}

// Under openbox, a click on the main window's own minimise button in its title bar, while About
// has the keyboard: openbox minimises the main window and the dialog without a
// request to name either, and both stay minimised once the program has answered; brought back,
// both are on the screen again, the dialog above. A click on About's own minimise button, which
// openbox draws though About offers none, brings About back at once with the main window. (The
// main window's button was undone as the dialog's own before: the dialog had the keyboard.)
TEST(OwnersSmoke, TheMainWindowsMinimiseButtonStaysWithADialogOpen) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    if (!UnderWindowManager())
        GTEST_SKIP() << "only a window manager draws a minimise button";
    testsupport::TempFolder temp;
    Program program(temp.Path());
    const std::optional<XWindow> main = Start(program);
    ASSERT_TRUE(main);
    const auto shown = [](const std::string& id) {
        return WaitForWindowWhere([&id](const XWindow& w) { return w.id == id; }).has_value();
    };
    // Pressed and let go as a hand does, a while apart: the press gives the window the
    // keyboard, the program hands it on to the dialog, and the window manager has done so by
    // the release that minimises.
    const auto clickMinimiseOf = [&main](const XWindow& w) {
        const std::optional<ScreenBox> button = MinimiseButtonOf(w);
        if (!button)
            return false;
        PressAtScreen(button->x + button->width / 2, button->y + button->height / 2);
        const bool answered = WaitForAnswers(main->id);
        ReleaseButton();
        return answered;
    };

    struct Dialog {
        const char* name;
        const char* key;
    };
    const Dialog opened{"About Malvoren Tool", "F2"};
    {
        Keys({opened.key});
        const auto dialog = WaitForWindow(opened.name);
        ASSERT_TRUE(dialog) << opened.key << " opened nothing";
        ASSERT_TRUE(WaitForFocus(dialog->id)) << "the dialog never took the keyboard";
        Shot("owners_", std::string("before_the_button_with_") + opened.name);

        ASSERT_TRUE(clickMinimiseOf(*main))
            << "no minimise button on the main window's frame, or no answer to its press";
        // A minimise undone at once may come and go between two looks.
        ASSERT_TRUE(WaitForMinimised(main->id))
            << "the main window was never seen minimised: " << Scene();
        ASSERT_TRUE(WaitForAnswers(main->id)) << "the program or openbox did not answer";
        EXPECT_TRUE(IsMinimised(main->id)) << "the main window came back: " << Scene();
        EXPECT_TRUE(IsMinimised(dialog->id)) << "the dialog came back: " << Scene();
        Shot("owners_", std::string("minimised_by_the_button_with_") + opened.name);
        PointerAway();

        Xdo({"windowactivate", QString::fromStdString(main->id)});
        EXPECT_TRUE(shown(main->id)) << "the main window stayed minimised";
        EXPECT_TRUE(shown(dialog->id)) << "the dialog stayed minimised";
        EXPECT_TRUE(IsAbove(dialog->id, main->id)) << Scene();

        {
            // The dialog at its place once back (the window manager may show it elsewhere for a
            // moment), where its frame's button is looked for.
            const auto back = WaitForWindowWhere([&dialog](const XWindow& w) {
                return w.id == dialog->id && w.x == dialog->x && w.y == dialog->y;
            });
            ASSERT_TRUE(back) << "the dialog is not on the screen";
            ASSERT_TRUE(WaitForFocus(back->id)) << "the dialog did not take the keyboard back";
            ASSERT_TRUE(clickMinimiseOf(*back))
                << "no minimise button on About's frame, or no answer to its press";
            // Openbox has made the minimise and the program has answered it: both are back.
            ASSERT_TRUE(WaitForAnswers(main->id)) << "the program or openbox did not answer";
            PointerAway();
            EXPECT_TRUE(shown(main->id)) << "the main window stayed minimised: " << Scene();
            EXPECT_TRUE(shown(back->id)) << "About stayed minimised: " << Scene();
            EXPECT_TRUE(IsAbove(back->id, main->id)) << Scene();
            Shot("owners_", "after_abouts_own_minimise_button");
        }

        ASSERT_TRUE(CloseBox(dialog->id)) << "the dialog takes no close request";
        ASSERT_TRUE(WaitUntilGone(dialog->id)) << "the dialog stayed";
        PointerAway();
        ASSERT_TRUE(WaitForFocus(main->id)) << "the keyboard did not come back to the main window";
    }

    Keys({"ctrl+q"});
    ASSERT_TRUE(program.Process().waitForFinished(testsupport::kBusyMachineWaitMs));
    EXPECT_EQ(program.Process().exitCode(), 0);
}

// The translation editor is modal within the main window alone: a Settings open over the main
// window stays usable while the editor is up. A click on its "Show resized skin in explorer when
// finished job" ticks the box and gives Settings the keyboard, which the editor does not take
// back; Shift+Tab to "Apply" and Return apply the tick and close it. A click on the blocked main
// window then brings the editor back above it, with the keyboard; and the applied tick is in the
// settings written at the end.
TEST(OwnersSmoke, SettingsStaysUsableWhileTheEditorIsUp) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    testsupport::TempFolder temp;
    Program program(temp.Path());
    const std::optional<XWindow> main = Start(program);
    ASSERT_TRUE(main);
    const MainWindowAt window{*main};

    Keys({"F8"});
    const auto settings = WaitForWindow("Settings");
    ASSERT_TRUE(settings) << "F8 opened no Settings";
    ASSERT_TRUE(WaitForFocus(settings->id)) << "Settings never took the keyboard";
    // The user drags Settings aside, where the editor, centred over the main window as Settings
    // is, leaves it whole.
    Xdo({"windowmove", QString::fromStdString(settings->id), "0", "0"});
    const auto aside = WaitForWindowWhere(
        [&settings](const XWindow& w) { return w.id == settings->id && w.x == 0 && w.y == 0; });
    ASSERT_TRUE(aside) << "Settings was not moved aside";
    const auto editor = OpenTheEditor(window);
    ASSERT_TRUE(editor) << "no translation editor";
    ASSERT_TRUE(WaitForFocus(editor->id)) << "the editor never took the keyboard";

    // "Show resized skin in explorer when finished job" (20, 110, 340 x 20 of Settings'
    // content), unticked as the settings of a first start have it.
    ClickIn(*aside, 40, 120);
    PointerAway();
    ASSERT_TRUE(WaitForFocus(settings->id)) << "the click gave Settings no keyboard: " << Scene();
    Shot("owners_", "settings_beside_editor");
    // Back from the box to "Apply", the stop before it, which Return presses.
    Keys({"shift+Tab", "Return"});
    ASSERT_TRUE(WaitUntilGone(settings->id)) << "Settings took no key: " << Scene();
    EXPECT_TRUE(WaitForFocus(editor->id)) << "the editor did not get the keyboard back";

    ClickTheMainWindow(window);
    EXPECT_TRUE(WaitForFocus(editor->id)) << "the blocked main window kept the keyboard";
    EXPECT_TRUE(IsAbove(editor->id, main->id)) << Scene();
    Shot("owners_", "editor_after_click_on_main");
    ASSERT_TRUE(CloseBox(editor->id)) << "the editor takes no close request";
    ASSERT_TRUE(WaitUntilGone(editor->id)) << "the editor stayed";
    PointerAway();
    EXPECT_TRUE(WaitForFocus(main->id)) << "the keyboard did not come back to the main window";

    Keys({"ctrl+q"});
    ASSERT_TRUE(program.Process().waitForFinished(testsupport::kBusyMachineWaitMs));
    EXPECT_EQ(program.Process().exitCode(), 0);
    const std::string config = testsupport::ReadAll(temp / "cfg" / "Malvoren Tool" / "Config.ini");
    EXPECT_NE(config.find("\nWindowOpen=1\n"), std::string::npos) << config;
}

// Under a window manager that draws a minimise button on every dialog (openbox) and minimises a
// dialog with its owner: More Options, minimised while it has the keyboard, comes back at once
// and so does the main window. (Minimised on a bare X server and under openbox before, both
// stayed off the screen.)
TEST(OwnersSmoke, MinimisingMoreOptionsLeavesTheMainWindowOnTheScreen) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    if (!UnderWindowManager())
        GTEST_SKIP() << "only a window manager minimises a window";
    testsupport::TempFolder temp;
    Program program(temp.Path());
    const std::optional<XWindow> main = Start(program);
    ASSERT_TRUE(main);
    const MainWindowAt window{*main};

    window.Click(361, 32);   // the "Options" step
    window.Click(31, 148);   // "More Options"
    window.Click(284, 148);  // its "Options" button
    const auto more = WaitForWindow("More Options");
    ASSERT_TRUE(more) << "no More Options";
    ASSERT_TRUE(WaitForFocus(more->id)) << "More Options never took the keyboard";
    PointerAway();
    Xdo({"windowminimize", QString::fromStdString(more->id)});
    const auto shown = [](const std::string& id) {
        return WaitForWindowWhere([&id](const XWindow& w) { return w.id == id; }).has_value();
    };
    EXPECT_TRUE(shown(main->id)) << "the main window stayed minimised";
    EXPECT_TRUE(shown(more->id)) << "More Options stayed minimised";
    EXPECT_TRUE(IsAbove(more->id, main->id)) << Scene();
    Shot("owners_", "after_minimise");

    Keys({"ctrl+q"});
    ASSERT_TRUE(program.Process().waitForFinished(testsupport::kBusyMachineWaitMs));
    EXPECT_EQ(program.Process().exitCode(), 0);
}

// Under openbox, which minimises a window together with its dialogs: the main window minimised
// by name (as a taskbar or xdotool asks) while About, then Settings, has the keyboard stays
// minimised once the program has answered, and so does the dialog; brought back, both are on
// the screen again, the dialog above. (Both came back at once before: the dialog took its share
// of the main window's minimise for its own.)
TEST(OwnersSmoke, TheMainWindowsMinimiseStaysWithADialogOpen) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    if (!UnderWindowManager())
        GTEST_SKIP() << "only a window manager minimises a window";
    testsupport::TempFolder temp;
    Program program(temp.Path());
    const std::optional<XWindow> main = Start(program);
    ASSERT_TRUE(main);
    const auto shown = [](const std::string& id) {
        return WaitForWindowWhere([&id](const XWindow& w) { return w.id == id; }).has_value();
    };

    struct Dialog {
        const char* name;
        const char* key;
    };
    const Dialog opened{"About Malvoren Tool", "F2"};
    {
        Keys({opened.key});
        const auto dialog = WaitForWindow(opened.name);
        ASSERT_TRUE(dialog) << opened.key << " opened nothing";
        ASSERT_TRUE(WaitForFocus(dialog->id)) << "the dialog never took the keyboard";
        PointerAway();

        Xdo({"windowminimize", QString::fromStdString(main->id)});
        // A minimise undone at once may come and go between two looks.
        ASSERT_TRUE(WaitForMinimised(main->id))
            << "the main window was never seen minimised: " << Scene();
        ASSERT_TRUE(WaitForAnswers(main->id)) << "the program or openbox did not answer";
        EXPECT_TRUE(IsMinimised(main->id)) << "the main window came back: " << Scene();
        EXPECT_TRUE(IsMinimised(dialog->id)) << "the dialog came back: " << Scene();
        Shot("owners_", std::string("minimised_with_") + opened.name);

        Xdo({"windowactivate", QString::fromStdString(main->id)});
        EXPECT_TRUE(shown(main->id)) << "the main window stayed minimised";
        EXPECT_TRUE(shown(dialog->id)) << "the dialog stayed minimised";
        EXPECT_TRUE(IsAbove(dialog->id, main->id)) << Scene();
        Shot("owners_", std::string("restored_with_") + opened.name);

        ASSERT_TRUE(CloseBox(dialog->id)) << "the dialog takes no close request";
        ASSERT_TRUE(WaitUntilGone(dialog->id)) << "the dialog stayed";
        PointerAway();
        ASSERT_TRUE(WaitForFocus(main->id)) << "the keyboard did not come back to the main window";
    }

    Keys({"ctrl+q"});
    ASSERT_TRUE(program.Process().waitForFinished(testsupport::kBusyMachineWaitMs));
    EXPECT_EQ(program.Process().exitCode(), 0);
}
