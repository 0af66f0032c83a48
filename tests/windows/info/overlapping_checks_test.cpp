// Two update checks at once, each with its dialog shown by the real message window (not the
// scripted provider): a check's window closes itself after its own dialog, and must never take
// the other check's dialog along, whichever window was active when that dialog came and
// whichever dialog the user answers first.
#include "app/ini_read_write.h"
#include "kit/buttons/ui_button.h"
#include "platform/base/timer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/launcher.h"
#include "platform/widgets/qt_dialogs.h"
#include "support/busy_machine.h"
#include "support/scoped_env.h"
#include "update_server.h"
#include "windows/info/checkforupdate_window.h"
#include "windows/info/update_check.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::MessageDialogWindow;

constexpr updatecheck::LocalVersion kLocal{3, 9, 5};
// Newer than kLocal, so that every check offers it.
const char kOffer[] = "3.10.0*https://example.org/dl*Notes";

enum class Reply { Later, Download, CloseBox };

// The window that runs the start-up check (the main window in the program).
class StartupWindow : public platform::Window {
protected:
    void Layout() override {
        SetTitle("Main");
        SetWidth(560);
        SetHeight(376);
    }
};

struct OverlapCase {
    const char* name;
    bool secondIsStartup;  // the second check is a start-up check instead of a second window's
    bool secondAnsweredFirst;
    Reply first;   // the answer to the first check's dialog
    Reply second;  // the answer to the second check's dialog
};

const OverlapCase kOverlapCases[] = {
    // clang-format off
    {"TwoWindowsLaterOnTheFrontFirst",           false, true,  Reply::Later,    Reply::Later},
    {"TwoWindowsLaterOnTheBackFirst",            false, false, Reply::Later,    Reply::Later},
    {"TwoWindowsDownloadThenLater",              false, true,  Reply::Later,    Reply::Download},
    {"TwoWindowsCloseBoxThenDownload",           false, false, Reply::Download, Reply::CloseBox},
    {"TwoWindowsBothClosedByTheirBoxes",         false, true,  Reply::CloseBox, Reply::CloseBox},
    {"WindowAndStartupLaterOnTheStartupFirst",   true,  true,  Reply::Later,    Reply::Later},
    {"WindowAndStartupLaterOnTheWindowFirst",    true,  false, Reply::Later,    Reply::Later},
    {"WindowAndStartupDownloadOnTheStartup",     true,  true,  Reply::CloseBox, Reply::Download},
    {"WindowAndStartupDownloadOnTheWindowFirst", true,  false, Reply::Download, Reply::Later},
    {"WindowAndStartupBothClosedByTheirBoxes",   true,  false, Reply::CloseBox, Reply::CloseBox},
    // clang-format on
};

class OverlappingChecksTest : public testsupport::WindowFixture,
                              public ::testing::WithParamInterface<OverlapCase> {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        m_scripted = platform::SetDialogs(std::make_unique<platform::QtDialogs>());
        INI_Read_Write::Latest_Version = true;
        INI_Read_Write::UpdateLater = false;
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (dynamic_cast<MessageDialogWindow*>(w))
                delete w;
        }
        platform::SetDialogs(std::move(m_scripted));
        WindowFixture::TearDown();
    }

    CheckForUpdate_Window* OpenAndCheck() {
        auto* window = new CheckForUpdate_Window(kLocal);
        window->Show();
        window->activateWindow();
        testsupport::ClickCentre(window->PushButton1());
        return window;
    }

    static MessageDialogWindow* DialogOf(QWidget* owner) {
        return owner ? owner->findChild<MessageDialogWindow*>() : nullptr;
    }

    // Answers the dialog, then lets the loop run until what the answer does is done.
    void Answer(MessageDialogWindow* dialog, Reply reply, const std::function<bool()>& done) {
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        switch (reply) {
            case Reply::Later:
                dialog->Button(platform::DialogButton::Alternate)->click();
                break;
            case Reply::Download:
                dialog->Button(platform::DialogButton::Action)->click();
                break;
            case Reply::CloseBox:
                dialog->close();
                break;
        }
        EXPECT_TRUE(testsupport::WaitUntil(done));
    }

    ScopedEnv online{"MALVOREN_OFFLINE", std::nullopt};
    platform::ScopedManualTimers timers;
    platform::ScopedRecordingLauncher launcher;

private:
    std::unique_ptr<platform::Dialogs> m_scripted;
};

TEST_P(OverlappingChecksTest, EachDialogBelongsToItsCheckAndBothCloseCleanly) {
    const OverlapCase& c = GetParam();
    infotest::UpdateServer server(kOffer);

    QPointer<CheckForUpdate_Window> first = OpenAndCheck();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return DialogOf(first) != nullptr; }));

    // The second check starts while the first one's dialog is up, from a window that is now
    // the active one.
    QPointer<platform::Window> second;
    bool startupOver = false;
    if (c.secondIsStartup) {
        second = new StartupWindow;
        second->Show();
        second->activateWindow();
        updatecheck::Check(second, kLocal, [&] { startupOver = true; });
    } else {
        second = OpenAndCheck();
    }
    EXPECT_TRUE(testsupport::WaitUntil([&] { return DialogOf(second) != nullptr; }));

    MessageDialogWindow* firstDialog = DialogOf(first);
    MessageDialogWindow* secondDialog = DialogOf(second);
    ASSERT_NE(firstDialog, nullptr);
    ASSERT_NE(secondDialog, nullptr);
    // Each over its own window, whatever window was active when it came.
    EXPECT_EQ(firstDialog->parentWidget(), first.data());
    EXPECT_EQ(secondDialog->parentWidget(), second.data());
    // Both wait at once: neither holds the loop for the other.
    EXPECT_TRUE(firstDialog->isVisible());
    EXPECT_TRUE(secondDialog->isVisible());

    const QPointer<MessageDialogWindow> firstAlive(firstDialog);
    const QPointer<MessageDialogWindow> secondAlive(secondDialog);
    const auto firstDone = [&] { return !first || first->IsClosed(); };
    const auto secondDone = [&] {
        return c.secondIsStartup ? startupOver : !second || second->IsClosed();
    };
    if (c.secondAnsweredFirst) {
        Answer(secondDialog, c.second, secondDone);
        ASSERT_TRUE(firstAlive) << "the other check's dialog went with the answered one";
        EXPECT_TRUE(firstAlive->isVisible());
        Answer(firstDialog, c.first, firstDone);
    } else {
        Answer(firstDialog, c.first, firstDone);
        ASSERT_TRUE(secondAlive) << "the other check's dialog went with the answered one";
        EXPECT_TRUE(secondAlive->isVisible());
        Answer(secondDialog, c.second, secondDone);
    }

    // Let the closed windows and the dialogs go.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!first || first->IsClosed());
    if (c.secondIsStartup) {
        // The start-up check leaves its window open; its close box counts as "Later".
        ASSERT_TRUE(second);
        EXPECT_FALSE(second->IsClosed());
        EXPECT_TRUE(startupOver);
    } else {
        EXPECT_TRUE(!second || second->IsClosed());
    }
    EXPECT_FALSE(firstAlive);
    EXPECT_FALSE(secondAlive);
    const int downloads =
        (c.first == Reply::Download ? 1 : 0) + (c.second == Reply::Download ? 1 : 0);
    EXPECT_EQ(launcher->requests,
              std::vector<std::string>(downloads, "url:https://example.org/dl"));
    EXPECT_FALSE(INI_Read_Write::Latest_Version);  // an offer was made
    EXPECT_EQ(server.requests.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Overlaps, OverlappingChecksTest, ::testing::ValuesIn(kOverlapCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
