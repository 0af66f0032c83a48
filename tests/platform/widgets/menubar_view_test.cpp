#include "platform/widgets/menubar_view.h"

#include "platform/pictures/picture.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/quit_request.h"
#include "platform/widgets/waiting/wait.h"
#include "platform/widgets/window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::unique_ptr<MenuItem> Item(const char* text, const char* name, bool autoEnable,
                               const char* shortcut = "") {
    auto item = std::make_unique<MenuItem>(text, name);
    item->AutoEnable = autoEnable;
    item->KeyboardShortcut = shortcut;
    return item;
}

QWidget* ShownTooltip() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->inherits("QTipLabel"))
            return w;
    }
    return nullptr;
}

/// A window holding the menu bar, enabling "Settings" in its enabling event, as the main
/// window does.
class MenuWindow : public Window {
public:
    MenuWindow() {
        auto* layout = new QVBoxLayout(this);
        menuBar = new QMenuBar(this);
        layout->setMenuBar(menuBar);
        tree.Append(Item("&File", "FileMenu", true))
            .Append(Item("Quitter", "FileQuit", true, "Cmd+Q"))
            .IsQuitItem = true;
        MenuItem& options = tree.Append(Item("Options", "LicensedMenu", true));
        options.Append(Item("Reload Last Created Skin", "LicensedReloadlastcreatedskin", false));
        options.Append(Item("Settings", "LicensedSettings", false, "Cmd+F8")).AlternateShortcut =
            "F8";
        view = std::make_unique<MenuBarView>(tree, *menuBar);
        SetMenuHandler("LicensedSettings", [this] {
            ++settingsCommands;
            return true;
        });
        EnableMenuItems = [this] {
            ++enablings;
            tree.Find("LicensedSettings")->Enabled = true;
            tree.Find("LicensedSettings")->Text = "Réglages";
        };
    }
    QAction* ActionOf(const char* text) {
        for (QAction* a : menuBar->findChildren<QAction*>()) {
            if (a->text() == QString::fromUtf8(text))
                return a;
        }
        return nullptr;
    }

    MenuItem tree;
    QMenuBar* menuBar;
    std::unique_ptr<MenuBarView> view;
    int settingsCommands = 0;
    int enablings = 0;
};

}  // namespace

TEST(MenuBarViewTest, TheTreeIsMirroredWithShortcutsAndItsInitialEnabling) {
    MenuWindow w;
    ASSERT_EQ(w.menuBar->actions().size(), 2);
    EXPECT_EQ(w.menuBar->actions()[0]->text(), "&File");
    QAction* settings = w.ActionOf("Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->shortcut(), QKeySequence("Ctrl+F8"));
    EXPECT_FALSE(settings->isEnabled());  // AutoEnable false: off until an enabling event
    EXPECT_TRUE(w.ActionOf("Quitter")->isEnabled());
    EXPECT_TRUE(settings->icon().isNull());
    EXPECT_EQ(ShortcutFromFramework("Cmd+Q"), "Ctrl+Q");
    EXPECT_EQ(ShortcutFromFramework("F1"), "F1");
}

TEST(MenuBarViewTest, AShortcutWorksBeforeAnyMenuWasOpened) {
    auto* w = new MenuWindow;
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    EXPECT_EQ(w->enablings, 0);
    QTest::keyClick(w, Qt::Key_F8, Qt::ControlModifier);
    EXPECT_GE(w->enablings, 1);
    EXPECT_EQ(w->settingsCommands, 1);
    // The enabling's texts reach Qt's actions too.
    EXPECT_NE(w->ActionOf("Réglages"), nullptr);
    // Icons given to items reach the actions at the next enabling.
    w->tree.Find("LicensedSettings")->Icon = Picture::New(16, 16);
    w->view->RunEnabling();
    EXPECT_FALSE(w->ActionOf("Réglages")->icon().isNull());
    w->Close();
}

TEST(MenuBarViewTest, TheSecondShortcutRunsTheItemAndTheMenuShowsOnlyTheFirst) {
    auto* w = new MenuWindow;
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F8);
    EXPECT_EQ(w->settingsCommands, 1);
    // Another modifier with the key is neither shortcut.
    QTest::keyClick(w, Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(w->settingsCommands, 1);
    EXPECT_EQ(w->ActionOf("Réglages")->shortcut(), QKeySequence("Ctrl+F8"));
    w->Close();
}

TEST(MenuBarViewTest, ShowingAMenuRunsTheEnablingFirst) {
    MenuWindow w;
    QMenu* options = w.menuBar->actions()[1]->menu();
    ASSERT_NE(options, nullptr);
    Q_EMIT options->aboutToShow();
    EXPECT_EQ(w.enablings, 0);  // the window is not shown, so it is not the frontmost
    w.Show();
    Q_EMIT options->aboutToShow();
    EXPECT_EQ(w.enablings, 1);
    EXPECT_TRUE(w.ActionOf("Réglages")->isEnabled());
    EXPECT_FALSE(w.ActionOf("Reload Last Created Skin")->isEnabled());
    w.hide();
}

const std::string kHundred = "&" + std::string(99, 'W');  // some 1,100 pixels: no bar holds it
// Ideographs, which the bar's font lacks: set in a fallback font whose lines are taller (Droid
// Sans Fallback: 16 pixels to Liberation Sans' 14), so taller than a bar measured for "&File".
const std::string kIdeograph = "\xE6\x96\x87";  // 文, U+6587
const std::string kTwoIdeographs = kIdeograph + kIdeograph;
std::string HundredIdeographs() {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += kIdeograph;
    return text;
}

struct TitlesCase {
    const char* name;
    std::vector<std::string> titles;
    // The titles given once the bar was measured and shown, as a language chosen then gives
    // them; none when the first stay.
    std::vector<std::string> later;
    std::vector<bool> cut;  // worked out from the widths: a title of a few letters stays whole
};

// clang-format off
const TitlesCase kTitles[] = {
    {"ShortTitlesStayWhole",             {"&File", "Options", "&?"},                {}, {false, false, false}},
    {"OneLongTitleLeavesTheOthersWhole", {"&File", kHundred, "&?"},                 {}, {false, true,  false}},
    {"LongTitlesShareWhatTheShortLeave", {kHundred, kHundred, "&?"},                {}, {true,  true,  false}},
    {"EveryTitleLong",                   {kHundred, kHundred, kHundred},            {}, {true,  true,  true}},
    {"ATitleOf2000Characters",           {std::string(2000, 'M'), "Options", "&?"}, {}, {true,  false, false}},
    // Qt moved every title into "»" as soon as one was taller than the bar, cut or whole.
    {"TallerTitlesAfterTheBarWasMeasured", {"&File", "Options", "&?"},
                                         {kTwoIdeographs, HundredIdeographs(), "&?"},   {false, true,  false}},
};
// clang-format on

void PrintTo(const TitlesCase& c, std::ostream* os) {
    *os << c.name;
}

// A 560-pixel window whose bar holds `titles`, each with one item, set through the window as
// the main window's is: the window measures the bar's height once, for the titles it has then.
class TitlesWindow : public Window {
public:
    explicit TitlesWindow(const std::vector<std::string>& titles) {
        for (std::size_t i = 0; i < titles.size(); ++i) {
            const std::string name = "Menu" + std::to_string(i);
            tree.Append(Item(titles[i].c_str(), name.c_str(), true))
                .Append(Item("Item", (name + "Item").c_str(), true));
        }
    }

    MenuItem tree;

protected:
    void Layout() override {
        SetMenuBar(tree);
        SetLeft(40);
        SetTop(60);
        SetWidth(560);
        SetHeight(120);
    }
};

class MenuTitlesTest : public ::testing::TestWithParam<TitlesCase> {};

// Qt moves the titles that do not fit the bar into its "»" menu: one title too wide, or too
// tall, took them all. Every title stays on the bar, a long one cut with "…" and whole in its
// help tag.
TEST_P(MenuTitlesTest, EveryTitleStaysOnTheBarALongOneCutAndWholeInItsHelpTag) {
    const TitlesCase& c = GetParam();
    auto* w = new TitlesWindow(c.titles);
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_NE(w->MenuBar(), nullptr);
    QMenuBar& bar = *w->MenuBar();
    ASSERT_EQ(bar.width(), 560);
    const std::vector<std::string>& given = c.later.empty() ? c.titles : c.later;
    if (!c.later.empty()) {
        const int barHeight = bar.height();
        for (std::size_t i = 0; i < c.later.size(); ++i)
            w->tree.Item(i).Text = c.later[i];
        w->MenuBarViewOf()->RunEnabling();
        const QFontMetrics metrics = bar.fontMetrics();
        ASSERT_GT(metrics.size(0, QString::fromStdString(kTwoIdeographs)).height(),
                  metrics.size(0, "File").height())
            << "the fallback font for ideographs (scripts/install-deps.sh) is missing";
        ASSERT_EQ(bar.height(), barHeight) << "the bar keeps the height it was measured with";
    }
    const QList<QAction*> titles = bar.actions();
    ASSERT_EQ(titles.size(), static_cast<qsizetype>(given.size()));

    for (qsizetype i = 0; i < titles.size(); ++i) {
        QAction* title = titles[i];
        const QString whole = QString::fromStdString(given[static_cast<std::size_t>(i)]);
        const QString shown = title->text();
        SCOPED_TRACE(shown.toStdString());
        const QRect at = bar.actionGeometry(title);
        EXPECT_FALSE(at.isEmpty());
        EXPECT_TRUE(bar.rect().contains(at))
            << at.left() << "," << at.top() << " to " << at.right() << "," << at.bottom() << " in "
            << bar.width() << " x " << bar.height();
        if (!c.cut[static_cast<std::size_t>(i)]) {
            EXPECT_EQ(shown, whole);
            continue;
        }
        ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
        EXPECT_GT(shown.size(), 1) << "some of the title shows";
        EXPECT_TRUE(whole.startsWith(shown.chopped(1)));
        // Its help tag shows it whole, as the bar reads it: the key letter's "&" is no text.
        QHelpEvent help(QEvent::ToolTip, at.center(), bar.mapToGlobal(at.center()));
        QApplication::sendEvent(&bar, &help);
        auto* tip = qobject_cast<QLabel*>(ShownTooltip());
        ASSERT_NE(tip, nullptr);
        QString read = whole;
        EXPECT_EQ(tip->text().remove(QLatin1Char('\n')), read.remove(QLatin1Char('&')));
        QToolTip::hideText();
    }
    // No title went into Qt's "»" menu: its button stays hidden.
    for (const QToolButton* button : bar.findChildren<QToolButton*>())
        EXPECT_FALSE(button->isVisible()) << button->objectName().toStdString();
    w->Close();
}

INSTANTIATE_TEST_SUITE_P(Titles, MenuTitlesTest, ::testing::ValuesIn(kTitles),
                         [](const auto& info) { return std::string(info.param.name); });

// The titles measure otherwise in another font, as on a screen of another scale: they are
// fitted again, none left past the bar. Cut for 12 pixels, two titles of 99 "W" each took some
// 260 pixels of the 560; at 24 pixels the same texts take twice that, the bar holding neither.
TEST(MenuBarViewTest, TheTitlesAreFittedAgainInAnotherFont) {
    auto* w = new TitlesWindow({kHundred, kHundred, "&?"});
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QMenuBar& bar = *w->MenuBar();
    const QString cutAt12 = bar.actions()[0]->text();
    ASSERT_TRUE(cutAt12.endsWith(QChar(0x2026)));
    QFont larger = bar.font();
    larger.setPixelSize(24);
    bar.setFont(larger);
    QCoreApplication::processEvents();
    EXPECT_LT(bar.actions()[0]->text().size(), cutAt12.size()) << "cut shorter";
    for (QAction* title : bar.actions()) {
        const QRect at = bar.actionGeometry(title);
        EXPECT_FALSE(at.isEmpty()) << title->text().toStdString();
        EXPECT_TRUE(bar.rect().contains(at))
            << title->text().toStdString() << ": " << at.left() << "," << at.top() << " to "
            << at.right() << "," << at.bottom() << " in " << bar.width() << " x " << bar.height();
    }
    for (const QToolButton* button : bar.findChildren<QToolButton*>())
        EXPECT_FALSE(button->isVisible()) << "Qt's \"»\" menu shows";
    w->Close();
}

TEST(MenuBarViewTest, TheQuitItemQuitsWhenNoHandlerTakesIt) {
    MenuWindow w;
    int quits = 0;
    auto old = SetQuitHandler([&] { ++quits; });
    w.view->Trigger(*w.tree.Find("FileQuit"));
    EXPECT_EQ(quits, 1);
    // The item's own Action, when it handles the command, comes first.
    w.tree.Find("FileQuit")->Action = [] { return true; };
    w.view->Trigger(*w.tree.Find("FileQuit"));
    EXPECT_EQ(quits, 1);
    SetQuitHandler(std::move(old));
}

TEST(QtPopupPresenterTest, QtMenuShowsTheRowsAndReturnsTheChosenItem) {
    MenuItem menu;
    menu.Append(std::make_unique<MenuItem>("English", "en"));
    MenuItem& french = menu.Append(std::make_unique<MenuItem>("Français", "fr"));
    french.Checked = true;
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(shown, nullptr);
        for (QAction* a : shown->actions())
            seen << a->text() + (a->isChecked() ? "*" : "");
        shown->setActiveAction(shown->actions()[1]);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    QtPopupPresenter presenter;
    EXPECT_EQ(presenter.PopUp(menu, 10, 10), &french);
    EXPECT_EQ(seen, (QStringList{"English", "Français*"}));
}

namespace {

/// The main window as the tool has it: its menu bar set through the window, "Settings"
/// (Ctrl+F8) enabled only by its own enabling event, "About" (F2) and "Quit" (Ctrl+Q) always
/// enabled.
class MainWithBar : public Window {
public:
    MainWithBar() {
        tree.Append(Item("&File", "FileMenu", true))
            .Append(Item("Quitter", "FileQuit", true, "Cmd+Q"))
            .IsQuitItem = true;
        MenuItem& options = tree.Append(Item("Options", "LicensedMenu", true));
        options.Append(Item("Settings", "LicensedSettings", false, "Cmd+F8")).AlternateShortcut =
            "F8";
        MenuItem& help = tree.Append(Item("&?", "Menu", true));
        help.Append(Item("&About", "About", true, "F2"));
        EnableMenuItems = [this] { tree.Find("LicensedSettings")->Enabled = true; };
        for (const char* name : {"LicensedSettings", "About"}) {
            SetMenuHandler(name, [this, name] {
                log.push_back(std::string("main:") + name);
                return true;
            });
        }
    }
    MenuItem tree;
    std::vector<std::string> log;

protected:
    void Layout() override {
        SetMenuBar(tree);
        setGeometry(40, 60, 300, 200);
    }
};

// How the window in front of the main window is shown.
enum class Front {
    Within,  // modal within the main window (About, the translation editor)
    Over,    // over it, not modal (Settings, Check for Update)
};

struct FrontCase {
    const char* name;
    Front front;
    bool dialogHandlesAbout;
    std::vector<std::string> expected;
};

class MenuUnderADialogTest : public ::testing::TestWithParam<FrontCase> {};

}  // namespace

// F2 (About) and Ctrl+F8 (Settings) typed in the window in front, then Ctrl+Q (Quit).
TEST_P(MenuUnderADialogTest, AWindowWithinTheMainWindowKeepsItsMenuKeysButQuit) {
    QPointer<MainWithBar> mainWindow = new MainWithBar;
    mainWindow->Show();
    QPointer<Window> dialog = new Window(Window::Frame::MovableModal);
    dialog->setGeometry(80, 90, 120, 80);
    dialog->SetMenuHandler("About", [&] {
        mainWindow->log.push_back("dialog:About");
        return GetParam().dialogHandlesAbout;
    });
    if (GetParam().front == Front::Within)
        dialog->ShowWithin(*mainWindow);
    else
        dialog->ShowOver(*mainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    ASSERT_EQ(Window::Frontmost(), dialog.data());
    ASSERT_EQ(Window::Main(), mainWindow.data());
    int quits = 0;
    auto old = SetQuitHandler([&] { ++quits; });

    QTest::keyClick(dialog, Qt::Key_F2);
    // Settings is enabled by the main window's enabling alone, which runs under the dialog.
    QTest::keyClick(dialog, Qt::Key_F8, Qt::ControlModifier);
    QTest::keyClick(dialog, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(mainWindow->log, GetParam().expected);
    // The quit asks every window first: it goes on under any window.
    EXPECT_EQ(quits, 1);
    SetQuitHandler(std::move(old));
    dialog->Close();
    mainWindow->Close();
}

const FrontCase kFrontCases[] = {
    {"WithinTheDialogsOwnHandlerAloneAnswers", Front::Within, true, {"dialog:About"}},
    {"WithinNothingTakesWhatTheDialogLeaves", Front::Within, false, {"dialog:About"}},
    {"OverTheMainWindowTakesWhatTheDialogLeaves",
     Front::Over,
     false,
     {"dialog:About", "main:About", "main:LicensedSettings"}},
    {"OverTheDialogsOwnHandlerComesFirst",
     Front::Over,
     true,
     {"dialog:About", "main:LicensedSettings"}},
};
INSTANTIATE_TEST_SUITE_P(Fronts, MenuUnderADialogTest, ::testing::ValuesIn(kFrontCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The box up while F2, F8 and Ctrl+Q are typed.
enum class Box {
    WithinTheMainWindow,  // modal within it (the colour chooser, a file dialog's question)
    OverEveryWindow,      // a box of the job's
    Offer,                // the start-up update offer, which blocks no window
};

struct BoxCase {
    const char* name;
    Box box;
    bool typedInTheBox;  // else in another window over the main window (Settings)
    std::vector<std::string> expected;
    int quits;
};

class MenuBesideABoxTest : public ::testing::TestWithParam<BoxCase> {};

// Every message box of ours that is up.
std::vector<MessageDialogWindow*> ShownBoxes() {
    std::vector<MessageDialogWindow*> shown;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* box = dynamic_cast<MessageDialogWindow*>(top); box && box->isVisible())
            shown.push_back(box);
    }
    return shown;
}

}  // namespace

TEST_P(MenuBesideABoxTest, TheMainWindowsKeysOpenNothingWhileABoxBlocksIt) {
    const BoxCase& c = GetParam();
    QPointer<MainWithBar> mainWindow = new MainWithBar;
    mainWindow->Show();
    QPointer<Window> settings = new Window(Window::Frame::Sheet);
    settings->setGeometry(360, 90, 120, 80);
    settings->ShowOver(*mainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    int quits = 0;
    auto old = SetQuitHandler([&] { ++quits; });
    const auto type = [&](QWidget* into) {
        ASSERT_NE(into, nullptr);
        into->activateWindow();
        QTest::keyClick(into, Qt::Key_F2);
        QTest::keyClick(into, Qt::Key_F8);
        QTest::keyClick(into, Qt::Key_Q, Qt::ControlModifier);
    };
    MessageDialogSpec spec;
    spec.message = "A new version is out.";
    spec.owner = mainWindow;
    switch (c.box) {
        case Box::WithinTheMainWindow: {
            QPointer<QDialog> box = new QDialog(mainWindow);
            box->setWindowModality(Qt::WindowModal);
            QTimer::singleShot(0, [&] {
                type(c.typedInTheBox ? static_cast<QWidget*>(box.data()) : settings.data());
                box->reject();
            });
            RunBox(*box, mainWindow);
            delete box;
            break;
        }
        case Box::OverEveryWindow:
            // Answered from inside its wait.
            QTimer::singleShot(0, [&] {
                ASSERT_EQ(ShownBoxes().size(), 1u);
                type(c.typedInTheBox ? static_cast<QWidget*>(ShownBoxes()[0]) : settings.data());
                ShownBoxes()[0]->reject();
            });
            QtDialogs().ShowMessageDialog(spec);
            break;
        case Box::Offer:
            spec.takesKeyboard = false;
            QtDialogs().OpenMessageDialog(spec, {});
            ASSERT_EQ(ShownBoxes().size(), 1u);
            type(c.typedInTheBox ? static_cast<QWidget*>(ShownBoxes()[0]) : settings.data());
            ShownBoxes()[0]->reject();
            break;
    }
    EXPECT_EQ(mainWindow->log, c.expected);
    EXPECT_EQ(quits, c.quits);
    SetQuitHandler(std::move(old));
    settings->Close();
    mainWindow->Close();
}

// A box (Qt's dialog or ours) takes no menu key itself, Ctrl+Q included; a window beside a box
// that blocks only the main window keeps Ctrl+Q, which asks every window first.
const BoxCase kBoxCases[] = {
    {"WithinTheMainWindowAnotherWindowsKeysOpenNothing", Box::WithinTheMainWindow, false, {}, 1},
    {"WithinTheMainWindowTheBoxTakesNoMenuKey", Box::WithinTheMainWindow, true, {}, 0},
    {"OverEveryWindowTheBoxTakesNoMenuKey", Box::OverEveryWindow, true, {}, 0},
    {"TheOfferLeavesAnotherWindowsKeysToTheMainWindow",
     Box::Offer,
     false,
     {"main:About", "main:LicensedSettings"},
     1},
    {"TheOfferTakesNoMenuKey", Box::Offer, true, {}, 0},
};
INSTANTIATE_TEST_SUITE_P(Boxes, MenuBesideABoxTest, ::testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunMenuCommandTest, APopupsChoiceRunsThroughTheSameHandlersByName) {
    QPointer<MainWithBar> mainWindow = new MainWithBar;
    mainWindow->Show();
    ScopedScriptedPopups popups;
    MenuItem menu;
    MenuItem& help = menu.Append(Item("Help", "HelpMenu", true));
    help.Append(Item("About", "About", true));
    MenuItem& own = help.Append(Item("Own", "Own", true));
    int ownActions = 0;
    own.Action = [&] { return ++ownActions > 0; };
    popups->QueueChoice("About");
    popups->QueueChoice("Own");
    for (int i = 0; i < 2; ++i) {
        MenuItem* chosen = menu.PopUp(0, 0);
        ASSERT_NE(chosen, nullptr);
        EXPECT_TRUE(RunMenuCommand(*chosen));
    }
    EXPECT_EQ(mainWindow->log, (std::vector<std::string>{"main:About"}));
    EXPECT_EQ(ownActions, 1);  // no window handles "Own": the item's own Action runs
    mainWindow->Close();
}

TEST(QtPopupPresenterTest, QtMenuOpensSubmenusAndReturnsAnItemInside) {
    MenuItem menu;
    menu.Append(std::make_unique<MenuItem>("Close", "close"));
    MenuItem& language = menu.Append(std::make_unique<MenuItem>("Language", "language"));
    language.Append(std::make_unique<MenuItem>("English", "en"));
    MenuItem& french = language.Append(std::make_unique<MenuItem>("Français", "fr"));
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* top = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(top, nullptr);
        QAction* languageAction = top->actions()[1];
        ASSERT_NE(languageAction->menu(), nullptr);
        for (QAction* a : languageAction->menu()->actions())
            seen << a->text();
        top->setActiveAction(languageAction);
        QTest::keyClick(top, Qt::Key_Right);  // opens the submenu on its first row
        auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(sub, nullptr);
        ASSERT_NE(sub, top);
        QTest::keyClick(sub, Qt::Key_Down);
        QTest::keyClick(sub, Qt::Key_Return);
    });
    QtPopupPresenter presenter;
    EXPECT_EQ(presenter.PopUp(menu, 10, 10), &french);
    EXPECT_EQ(seen, (QStringList{"English", "Français"}));
}
