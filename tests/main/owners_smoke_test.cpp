// The real program's windows that belong to another window, on an X server with no window
// manager and under openbox: each is transient for the window it belongs to, opens centred over
// it (the preview at its own place), stays above it after a click on that window, goes down and
// comes back with it under openbox however the user minimises, and, once closed, leaves the
// keyboard with that window without burying the windows that stay open.

#include "main/x_driver.h"
#include "support/busy_machine.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>
#include <optional>
#include <ostream>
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

namespace {

// A dialog of the main window's and how the user opens it; its window once on the screen, none
// when it did not come.
struct DialogToOpen {
    const char* name;
    std::optional<XWindow> (*open)(const MainWindowAt& main);
    bool waits;  // the main window waits for its answer: it has the keyboard whenever shown
};

std::optional<XWindow> OpenAbout(const MainWindowAt&) {
    Keys({"F2"});
    return WaitForWindow("About Malvoren Tool");
}

std::optional<XWindow> OpenSettings(const MainWindowAt&) {
    Keys({"F8"});
    return WaitForWindow("Settings");
}

std::optional<XWindow> OpenMoreOptions(const MainWindowAt& main) {
    main.Click(361, 32);   // the "Options" step
    main.Click(31, 148);   // "More Options"
    main.Click(284, 148);  // its "Options" button
    return WaitForWindow("More Options");
}

const DialogToOpen kDialogs[] = {
    {"About", OpenAbout, true},
    {"TheTranslationEditor", OpenTheEditor, true},
    {"Settings", OpenSettings, false},
    {"MoreOptions", OpenMoreOptions, false},
};

// How the user minimises, with the dialog open: each way takes the main window and its dialogs
// down together under openbox, which minimises a window with the window it belongs to and that
// window's other windows.
enum class Minimise {
    // A click on the button openbox draws at the right end of the main window's title bar, as
    // quick as a click with xdotool: openbox sends no request, and gives the main window the
    // keyboard at the press, just before the release minimises.
    MainWindowsButton,
    // A request that names the main window, as a taskbar or xdotool sends it.
    RequestForTheMainWindow,
    // A click on the button openbox draws on the dialog's title bar, though the dialog (but the
    // editor) offers none.
    DialogsOwnButton,
};

struct WayToMinimise {
    const char* name;
    const char* shot;  // in the name of the screenshot of the minimised screen
    Minimise how;
    int rounds;  // the quick click lost to the program's answer some rounds and not others
};

const WayToMinimise kWays[] = {
    {"the main window's own button", "main_windows_button", Minimise::MainWindowsButton, 3},
    {"a request for the main window", "request", Minimise::RequestForTheMainWindow, 1},
    {"the dialog's own button", "dialogs_own_button", Minimise::DialogsOwnButton, 1},
};

// Minimises as `how` says; false, said, when there was nothing to click.
bool MinimiseBy(Minimise how, const XWindow& main, const XWindow& dialog) {
    if (how == Minimise::RequestForTheMainWindow) {
        Xdo({"windowminimize", QString::fromStdString(main.id)});
        return true;
    }
    const XWindow& w = how == Minimise::MainWindowsButton ? main : dialog;
    const std::optional<ScreenBox> button = MinimiseButtonOf(w);
    if (!button) {
        ADD_FAILURE() << "no minimise button on the frame of " << w.name;
        return false;
    }
    Xdo({"mousemove", QString::number(button->x + button->width / 2),
         QString::number(button->y + button->height / 2), "click", "1"});
    return true;
}

// A failure names the dialog, not its bytes.
void PrintTo(const DialogToOpen& dialog, std::ostream* os) {
    *os << dialog.name;
}

class MinimiseWithADialog : public ::testing::TestWithParam<DialogToOpen> {};

}  // namespace

// Under openbox, with a dialog of the main window's open: however the user minimises, the main
// window and the dialog go down together and stay down once the program and openbox have
// answered; the main window brought back brings the dialog back above it, with the keyboard
// where the main window waits for the dialog. (A quick click on the main window's own button
// came back with About or the editor 20 ms to 0.6 s later: the program handed the keyboard that
// the press gave the main window on to the dialog by asking openbox to activate it, after the
// release had minimised both.)
TEST_P(MinimiseWithADialog, BothStayDownAndComeBackTogether) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    if (!UnderWindowManager())
        GTEST_SKIP() << "only a window manager minimises a window";
    const DialogToOpen& opened = GetParam();
    testsupport::TempFolder temp;
    Program program(temp.Path());
    const std::optional<XWindow> main = Start(program);
    ASSERT_TRUE(main);
    const MainWindowAt window{*main};
    const auto shown = [](const std::string& id) {
        return WaitForWindowWhere([&id](const XWindow& w) { return w.id == id; }).has_value();
    };

    const std::optional<XWindow> dialog = opened.open(window);
    ASSERT_TRUE(dialog) << opened.name << " did not open";
    ASSERT_TRUE(WaitForFocus(dialog->id)) << "the dialog never took the keyboard";
    EXPECT_EQ(TransientFor(dialog->id), main->id) << "the dialog belongs to no window";
    PointerAway();
    Shot("owners_", std::string("before_minimise_with_") + opened.name);

    for (const WayToMinimise& way : kWays) {
        for (int round = 1; round <= way.rounds; ++round) {
            SCOPED_TRACE(std::string(way.name) + ", round " + std::to_string(round));
            // The dialog at its place (openbox may show it elsewhere for a moment as it brings it
            // back), where its frame's button is looked for.
            const auto placed = WaitForWindowWhere([&dialog](const XWindow& w) {
                return w.id == dialog->id && w.x == dialog->x && w.y == dialog->y;
            });
            ASSERT_TRUE(placed) << "the dialog is not at its place: " << Scene();
            ASSERT_TRUE(MinimiseBy(way.how, *main, *placed));
            // A minimise undone at once may come and go between two looks.
            ASSERT_TRUE(WaitForMinimised(main->id))
                << "the main window was never seen minimised, or came back at once: " << Scene();
            ASSERT_TRUE(WaitForAnswers(main->id)) << "the program or openbox did not answer";
            EXPECT_TRUE(IsMinimised(main->id)) << "the main window came back: " << Scene();
            EXPECT_TRUE(IsMinimised(dialog->id)) << "the dialog came back: " << Scene();
            PointerAway();
            if (round == 1)
                Shot("owners_", std::string("minimised_with_") + opened.name + "_by_" + way.shot);

            Xdo({"windowactivate", QString::fromStdString(main->id)});
            EXPECT_TRUE(shown(main->id)) << "the main window stayed minimised: " << Scene();
            EXPECT_TRUE(shown(dialog->id)) << "the dialog stayed minimised: " << Scene();
            EXPECT_TRUE(IsAbove(dialog->id, main->id)) << Scene();
            if (opened.waits) {
                EXPECT_TRUE(WaitForFocus(dialog->id))
                    << "the dialog did not take the keyboard back: " << Scene();
            }
        }
    }
    Shot("owners_", std::string("restored_with_") + opened.name);

    ASSERT_TRUE(CloseBox(dialog->id)) << "the dialog takes no close request";
    ASSERT_TRUE(WaitUntilGone(dialog->id)) << "the dialog stayed";
    PointerAway();
    ASSERT_TRUE(WaitForFocus(main->id)) << "the keyboard did not come back to the main window";
    Keys({"ctrl+q"});
    ASSERT_TRUE(program.Process().waitForFinished(testsupport::kBusyMachineWaitMs));
    EXPECT_EQ(program.Process().exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(OwnersSmoke, MinimiseWithADialog, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name); });
