#include "platform/widgets/waiting/watches.h"

#include "platform/widgets/window.h"
#include "waiting_windows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

using namespace platform;
using waiting_test::InputWindow;
using waiting_test::WaitingWindowTest;

// A click on the window that a modal window blocks brings the modal window back with the
// keyboard; its close gives the keyboard back to the window it was within, which takes keys
// again. A close request of the blocked window (its close box) closes nothing.
TEST_F(WaitingWindowTest, AClickOnTheBlockedOwnerGivesTheModalWindowTheKeyboard) {
    auto* main = new InputWindow("Main", QRect(100, 100, 500, 400));
    main->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    auto* settings = new InputWindow("Settings", QRect(0, 0, 200, 100));
    settings->ShowOver(*main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    auto* editor = new InputWindow("Translate", QRect(0, 0, 300, 200));
    editor->ShowWithin(*main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));

    // The user turns to the window beside, then clicks the blocked main window.
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitForWindowActive(editor)) << "the modal window did not come back";
    EXPECT_EQ(main->presses, 0);
    main->windowHandle()->close();
    EXPECT_FALSE(main->IsClosed());

    editor->Close();
    EXPECT_TRUE(QTest::qWaitForWindowActive(main)) << "the keyboard did not go back";
    QTest::keyClick(main->windowHandle(), Qt::Key_A);
    EXPECT_EQ(main->keys, 1);
    settings->Close();
    main->Close();
}
