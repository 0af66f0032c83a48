#include "platform/widgets/waiting/wait.h"

#include "platform/desktop/desktop.h"
#include "platform/widgets/waiting/blocks.h"
#include "waiting_windows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <string>

namespace {

using platform::AppModalBlock;
using platform::WaitBlock;

struct RuleCase {
    const char* name;
    bool withinOwner;
    AppModalBlock answer;
    WaitBlock expected;
};

// clang-format off
const RuleCase kRuleCases[] = {
    // Within its owner the program blocks the owner alone, whichever means the desktop names for
    // a window over every window: Qt's window modality would block the owner's other windows.
    {"WithinItsOwnerUnderQtsModality",  true,  AppModalBlock::QtModality, WaitBlock::WithinItsOwner},
    {"WithinItsOwnerUnderTheOwnBlock",  true,  AppModalBlock::OwnBlock,   WaitBlock::WithinItsOwner},
    // With no owner, the desktop's answer names the means (the no-owner windows of every kind
    // included: a modal window shown within none, a message dialog the main window cannot own).
    {"OverAllWhereQtsModalityServes",   false, AppModalBlock::QtModality, WaitBlock::QtModalityOverAll},
    {"OverAllWhereTheCloseMustGetThrough", false, AppModalBlock::OwnBlock, WaitBlock::OwnBlockOverAll},
};
// clang-format on

class WaitRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(WaitRuleTest, AWaitingWindowBlocksByTheMeansItsRowNames) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(platform::WaitBlockOf(c.withinOwner, c.answer), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, WaitRuleTest, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct EndCase {
    const char* name;
    platform::WaitHeard heard;
    bool ends;
};

// clang-format off
//                                  answered deleted hidden byTheProgram showingAgain
const EndCase kEndCases[] = {
    {"NothingYet",                  {false, false, false, false, false}, false},
    {"ItsAnswer",                   {true,  false, false, false, false}, true},
    {"ItsDeletion",                 {false, true,  false, false, false}, true},
    // Gone from sight unanswered: a hide of the program's other than to show it again.
    {"AHideOfTheProgramsOwn",       {false, false, true,  true,  false}, true},
    // New title buttons (new flags hide a shown window) or a window brought back on top.
    {"AHideToShowItAgain",          {false, false, true,  true,  true},  false},
    // A minimise, the window's or its owner's: the user comes back to a window that waits.
    {"TheDesktopsHide",             {false, false, true,  false, false}, false},
    {"TheDesktopsHideWhileShownAgain", {false, false, true, false, true}, false},
    // Its answer ends it, whatever hides it meanwhile.
    {"AnAnswerAsItIsShownAgain",    {true,  false, true,  true,  true},  true},
};
// clang-format on

class WaitEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(WaitEndTest, AWaitEndsAtItsAnswerItsDeletionOrTheProgramsHide) {
    const EndCase& c = GetParam();
    EXPECT_EQ(platform::WaitEndsAt(c.heard), c.ends);
}

INSTANTIATE_TEST_SUITE_P(Ends, WaitEndTest, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

using namespace platform;
using waiting_test::OwnBlockDesktop;
using waiting_test::OwnBoxBlockTest;
using waiting_test::PlainWindow;
using waiting_test::WaitingWindowTest;

TEST_F(WaitingWindowTest, ModalWithinRunsUntilTheWindowCloses) {
    auto* owner = new PlainWindow;
    owner->Show();
    auto* dialog = new PlainWindow(Window::Frame::MovableModal);
    bool sawModal = false;
    auto old = Window::SetModalHook([&](Window& shown) {
        sawModal =
            WhatItBlocks(shown) == Qt::WindowModal && KeptByOurBlock(*owner) && shown.isVisible();
        // Close from the loop, as a user would.
        QMetaObject::invokeMethod(
            &shown, [&shown] { shown.Close(); }, Qt::QueuedConnection);
    });
    dialog->ShowModalWithin(owner);
    EXPECT_TRUE(sawModal);
    EXPECT_TRUE(dialog->IsClosed());
    EXPECT_EQ(dialog->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    Window::SetModalHook(std::move(old));
    owner->Close();
}

// A modal window's loop ends by the rule every wait ends by: new title buttons, which the
// program makes by a hide and a show, end nothing; a hide of the program's ends the wait, the
// window still open. Each step runs at a turn of the loop, posted by the one before it.
TEST_F(WaitingWindowTest, AModalWindowsWaitEndsAtTheProgramsHideNotAtNewTitleButtons) {
    auto* owner = new PlainWindow;
    owner->Show();
    QPointer<PlainWindow> dialog = new PlainWindow(Window::Frame::MovableModal);
    bool returned = false;
    bool endedAtNewButtons = false;
    bool waitedPastTheHide = false;
    QObject steps;
    QTimer::singleShot(0, &steps, [&] {
        const Qt::WindowFlags before = dialog->windowFlags();
        dialog->SetCloseBox(!dialog->CloseBox());
        EXPECT_NE(dialog->windowFlags(), before);
        EXPECT_TRUE(dialog->isVisible());
        QTimer::singleShot(0, &steps, [&] {
            endedAtNewButtons = returned;
            dialog->hide();
            // A loop still running at its next turn did not end at the hide: the close lets
            // the test go on.
            QTimer::singleShot(0, &steps, [&] {
                if (returned)
                    return;
                waitedPastTheHide = true;
                dialog->Close();
            });
        });
    });
    dialog->ShowModalWithin(owner);
    returned = true;
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(endedAtNewButtons);
    EXPECT_FALSE(waitedPastTheHide);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_FALSE(dialog->IsClosed());
    dialog->Close();
    owner->Close();
}

// A window modal to every window waits as the rule for a window with no owner says, by the
// desktop's answer: under Qt's modality where that serves (this run's desktop, no display), by
// the program's own block where a blocked window's close must reach it (Wayland's answer), which
// blocks the other windows as Qt's modality would. Either way it blocks them no more once closed.
TEST_F(WaitingWindowTest, AModalWindowWithNoOwnerWaitsByTheDesktopsAnswer) {
    auto* other = new PlainWindow;
    other->Show();
    for (const bool own : {false, true}) {
        SCOPED_TRACE(own ? "the program's own block" : "Qt's modality");
        std::optional<ScopedDesktop> desktop;
        if (own)
            desktop.emplace(DesktopOf("wayland", true, TheDesktop().qt));
        auto* dialog = new PlainWindow(Window::Frame::Modal);
        bool blockedByUs = !own;
        bool qtModal = own;
        Qt::WindowModality modality = Qt::NonModal;
        auto old = Window::SetModalHook([&](Window& shown) {
            blockedByUs = KeptByOurBlock(*other);
            qtModal = QGuiApplication::modalWindow() == shown.windowHandle();
            modality = WhatItBlocks(shown);
            QMetaObject::invokeMethod(
                &shown, [&shown] { shown.Close(); }, Qt::QueuedConnection);
        });
        dialog->ShowModalWithin(nullptr);
        Window::SetModalHook(std::move(old));
        EXPECT_EQ(blockedByUs, own);
        EXPECT_EQ(qtModal, !own);
        EXPECT_EQ(modality, Qt::ApplicationModal);
        EXPECT_FALSE(KeptByOurBlock(*other)) << "closed, it blocks nothing";
    }
    other->Close();
}

// A box waits until its user answers it: a minimise by the desktop (a hide Qt hears as the
// desktop's own, with the box still shown to the program) is no answer, whether the box blocks
// by itself or through Qt's exec, and the box answered after it is restored gives that answer. A
// hide of the program's own ends the wait, as exec's does, with no answer (0).
TEST_F(OwnBoxBlockTest, OnlyTheAnswerOrTheProgramsHideEndsABox) {
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // clang-format off
    const struct {
        const char* name;
        bool own;
        Qt::WindowModality modality;
        bool minimised;  // else hidden by the program
        int result;
    } kCases[] = {
        {"MinimisedBlockingItselfWithin",       true,  Qt::WindowModal,      true,  QDialog::Accepted},
        {"MinimisedBlockingItselfEverywhere",   true,  Qt::ApplicationModal, true,  QDialog::Accepted},
        {"MinimisedUnderQtsExec",               false, Qt::ApplicationModal, true,  QDialog::Accepted},
        {"HiddenBlockingItself",                true,  Qt::ApplicationModal, false, 0},
        {"HiddenUnderQtsExec",                  false, Qt::ApplicationModal, false, 0},
    };
    // clang-format on
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        m_desktop.reset();
        if (c.own)
            m_desktop.emplace(OwnBlockDesktop());
        QDialog box(&owner);
        box.setWindowModality(c.modality);
        bool waitedOn = false;
        QTimer::singleShot(0, &box, [&] {
            if (!c.minimised) {
                box.hide();
                return;
            }
            box.setWindowState(Qt::WindowMinimized);
            // The loop's next turn: a wait that the minimise ended has returned by now.
            QTimer::singleShot(0, &box, [&] {
                waitedOn = box.isVisible();
                box.setWindowState(Qt::WindowNoState);
                box.accept();
            });
        });
        EXPECT_EQ(RunBox(box, nullptr), c.result);
        if (c.minimised) {
            EXPECT_TRUE(waitedOn);
        }
        EXPECT_FALSE(KeptByOurBlock(owner));
    }
}
