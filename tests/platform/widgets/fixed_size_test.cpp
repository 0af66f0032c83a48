#include "platform/widgets/fixed_size.h"

#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/window.h"
#include "support/busy_machine.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <cstdint>
#include <string>
#include <vector>

using namespace platform;

namespace {

class SizedWindow : public Window {
public:
    SizedWindow(Frame frame, bool resizeable)
        : Window(frame)
        , m_resizeable(resizeable) {}

protected:
    void Layout() override {
        SetWidth(300);
        SetHeight(200);
        SetResizeable(m_resizeable);
    }

private:
    bool m_resizeable;
};

// What the title bar offers, by frame kind and resizeability.
TEST(FixedSizeTest, OnlyADocumentMinimisesAndOnlyAResizeableOneMaximises) {
    struct Case {
        const char* rule;
        Window::Frame frame;
        bool resizeable;
        bool minimise, maximise;
    };
    // clang-format off
    const Case cases[] = {
        {"FixedDocumentMinimisesOnly",   Window::Frame::Document,   false, true,  false},
        {"ResizeableDocumentBoth",       Window::Frame::Document,   true,  true,  true},
        {"FixedSheetNeither",            Window::Frame::Sheet,      false, false, false},
        {"ResizeableSheetNeither",       Window::Frame::Sheet,      true,  false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        QPointer<SizedWindow> w = new SizedWindow(c.frame, c.resizeable);
        w->Build();
        const Qt::WindowFlags flags = w->windowFlags();
        // Without it the desktop would add the buttons it likes.
        EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
        EXPECT_EQ(flags.testFlag(Qt::WindowMinimizeButtonHint), c.minimise);
        EXPECT_EQ(flags.testFlag(Qt::WindowMaximizeButtonHint), c.maximise);
        EXPECT_TRUE(w->CloseBox());
        // The desktop knows a fixed size from equal minimum and maximum sizes.
        EXPECT_EQ(w->minimumSize() == w->maximumSize(), !c.resizeable);
        w->Close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The offscreen platform maximises a window as a desktop does and reports the new state, as
// Weston does after the maximise button of Qt's title bar: the window goes back to its size.
TEST(FixedSizeTest, AMaximiseThatComesAnywayEndsAtTheWindowsOwnSize) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    QPointer<SizedWindow> w = new SizedWindow(Window::Frame::Document, false);
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QSize fixed(300, 200);
    ASSERT_EQ(w->size(), fixed);
    int maximised = 0;
    QObject::connect(w->windowHandle(), &QWindow::windowStateChanged, w,
                     [&maximised](Qt::WindowState state) {
                         if (state == Qt::WindowMaximized)
                             ++maximised;
                     });
    // What the title bar's button does.
    w->windowHandle()->setWindowStates(Qt::WindowMaximized);
    EXPECT_TRUE(UndoingMaximise(*w));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !UndoingMaximise(*w); }));
    // Our request, and the platform's report of the state it took.
    EXPECT_GE(maximised, 2);
    EXPECT_EQ(w->windowHandle()->windowStates() & Qt::WindowMaximized, Qt::WindowNoState);
    EXPECT_EQ(w->size(), fixed);
    EXPECT_EQ(w->minimumSize(), fixed);
    EXPECT_EQ(w->maximumSize(), fixed);
    w->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(FixedSizeTest, AResizeableWindowMaximisesAsAsked) {
    QPointer<SizedWindow> w = new SizedWindow(Window::Frame::Document, true);
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->windowHandle()->setWindowStates(Qt::WindowMaximized);
    EXPECT_FALSE(UndoingMaximise(*w));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return w->width() > 300; }));
    EXPECT_TRUE(w->windowHandle()->windowStates() & Qt::WindowMaximized);
    w->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Before a window takes its size back, the events waiting are delivered until a pass during
// which nothing was acknowledged: Qt acknowledges a configure at the end of a paint (which a pass
// may hold) and reports its state in a later event, so one pass may leave it unreported. A
// compositor that never lets a pass go quiet does not keep the nested loop turning.
TEST(FixedSizeTest, EventsAreDeliveredUntilAPassAcknowledgesNothingOrForEightPasses) {
    struct Case {
        const char* name;
        // The configures each pass acknowledges, in turn; 0 after the list's end.
        std::vector<std::uint64_t> acknowledgedByPass;
        // The pass during which the window goes (0: it stays).
        int goneAt;
        int passes;
    };
    const Case cases[] = {
        // Nothing acknowledged during the first: one.
        {"a quiet pass", {}, 0, 1},
        // One in the first (reported in the second, which acknowledges nothing): two.
        {"one acknowledged", {1}, 0, 2},
        // A paint in the second acknowledges two more: 1, 2, then a quiet third.
        {"a paint acknowledges more", {1, 2}, 0, 3},
        // The window goes in the second pass: nothing after it.
        {"the window goes", {1, 1, 1}, 2, 2},
        // A compositor that answers every commit: each of ten passes acknowledges one; the
        // loop ends at its cap of eight all the same.
        {"never quiet", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, 8},
    };
    for (const Case& c : cases) {
        std::uint64_t acknowledged = 7;
        int pass = 0;
        const int passes =
            DeliverUntilSettled([&] { return acknowledged; },
                                [&] {
                                    ++pass;
                                    if (pass <= static_cast<int>(c.acknowledgedByPass.size()))
                                        acknowledged += c.acknowledgedByPass[pass - 1];
                                    return pass != c.goneAt;
                                });
        EXPECT_EQ(passes, c.passes) << c.name;
        EXPECT_EQ(pass, c.passes) << c.name;
    }
}

TEST(FixedSizeTest, AMessageBoxOffersOnlyItsCloseBoxAndKeepsItsSize) {
    MessageDialogSpec spec;
    spec.message = "A message";
    spec.actionCaption = "OK";
    MessageDialogWindow box(spec, true, nullptr);
    box.FitIntoScreen();
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    const QSize fixed = box.size();
    box.windowHandle()->setWindowStates(Qt::WindowMaximized);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !UndoingMaximise(box); }));
    EXPECT_EQ(box.size(), fixed);
    box.hide();
}

}  // namespace
