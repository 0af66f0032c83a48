#include "platform/widgets/waiting/keyboard.h"

#include "platform/desktop/desktop.h"
#include "platform/widgets/waiting/wait.h"
#include "platform/widgets/waiting/watches.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <string>

using namespace platform;

namespace {

// Whether the window the closing one belongs to, and the main window, are on the screen (and
// are not the closing window).
enum class Owner { Open, Gone };
enum class Main { Open, Gone };

struct HeirCase {
    const char* name;
    KeyboardAt at;
    Owner owner;
    Main main;
    KeyboardHeir expected;
};

const HeirCase kHeirCases[] = {
    // clang-format off
    // The second Settings applied: back to the main window it was shown over, the first
    // Settings left where it is.
    {"TheClosingWindowsKeysGoToItsOwner",         KeyboardAt::ClosingWindow, Owner::Open, Main::Open, KeyboardHeir::Owner},
    // The logo notice over More Options: back to More Options, not to the main window.
    {"AnOwnerThatIsNotTheMainWindowHasThemFirst", KeyboardAt::ClosingWindow, Owner::Open, Main::Gone, KeyboardHeir::Owner},
    // A box of the closing window's own had them (the check window's offer answered).
    {"NoWindowHasThemAndTheOwnerTakesThem",       KeyboardAt::NoWindow,      Owner::Open, Main::Open, KeyboardHeir::Owner},
    {"AnOwnerGoneLeavesThemToTheMainWindow",      KeyboardAt::ClosingWindow, Owner::Gone, Main::Open, KeyboardHeir::MainWindow},
    // The user went to another window of ours: they stay there.
    {"KeysTheUserTookElsewhereStayThere",         KeyboardAt::OtherWindow,   Owner::Open, Main::Open, KeyboardHeir::Nobody},
    // The main window itself closes (it has no owner, and no main window stays).
    {"TheLastWindowHandsThemToNoOne",             KeyboardAt::ClosingWindow, Owner::Gone, Main::Gone, KeyboardHeir::Nobody},
    // clang-format on
};

class KeyboardHeirTest : public ::testing::TestWithParam<HeirCase> {};

}  // namespace

TEST_P(KeyboardHeirTest, AClosingWindowGivesTheKeyboardBackToWhomItBelongs) {
    const HeirCase& c = GetParam();
    EXPECT_EQ(KeyboardHeirAtClose(c.at, c.owner == Owner::Open, c.main == Main::Open), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Closes, KeyboardHeirTest, ::testing::ValuesIn(kHeirCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The box's button pressed after the user went to another window: the press ends the box before
// Qt hears that the keyboard came back to it (here Qt never hears it), and the box still hands
// the keyboard back to the window it was shown over, as a window's close does at its close
// button.
TEST(KeyboardBackTest, ABoxPressedAfterTheUserWentElsewhereHandsTheKeyboardBack) {
    QWidget owner;
    owner.setGeometry(0, 0, 200, 100);
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    QWidget other;
    other.setGeometry(300, 0, 200, 100);
    other.show();
    QPointer<QDialog> box = new QDialog(&owner);
    box->resize(100, 50);
    auto* keyboard = new KeyboardBack(*box);
    box->show();
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    QTest::mouseClick(box->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(QGuiApplication::focusWindow(), other.windowHandle())
        << "the press moved Qt's keyboard: the case is not the one asked";
    box->hide();
    keyboard->Give(nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&owner)) << "the keyboard stayed elsewhere";
    delete box;
}

// Where the keyboard goes on to the window that blocks it (X): a minimised blocker is left alone,
// so that an activation never brings back what the desktop minimised, its owner with it.
TEST(KeyboardBackTest, TheKeyboardOnABlockedWindowLeavesAMinimisedBlockerAlone) {
    const ScopedDesktop x(DesktopOf("xcb", false, TheDesktop().qt));
    KeepTheKeyboardOffBlockedWindows();
    QWidget owner;
    owner.setGeometry(0, 0, 200, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QWidget blocker(&owner, Qt::Dialog);
    blocker.resize(100, 50);
    ShowWaiting(blocker, &owner, [&blocker] { blocker.show(); });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&blocker));
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "on the screen");
        blocker.setWindowState(minimised ? Qt::WindowMinimized : Qt::WindowNoState);
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        // The watch hands the keyboard on from the loop's next turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(QGuiApplication::focusWindow() == blocker.windowHandle(), !minimised);
        EXPECT_EQ(blocker.isMinimized(), minimised);
    }
    EndTheWait(blocker);
}
