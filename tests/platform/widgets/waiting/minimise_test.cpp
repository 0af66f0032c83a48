#include "platform/widgets/waiting/minimise.h"

#include "platform/widgets/waiting/wait.h"
#include "platform/widgets/waiting/watches.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <QtTest/qtestspontaneevent.h>

#include <memory>
#include <string>

using namespace platform;

namespace {

// The four kinds of window the rule tells apart: whether its owner (or every window) waits for
// its answer, and whether its title bar offers a minimise of its own.
struct Dialog {
    bool waits;
    bool offersMinimise;
};
// About, Qt's file dialog, a message box: modal, no minimise.
constexpr Dialog kModalNoMinimise{true, false};
// The translation editor: modal, a document window with a minimise.
constexpr Dialog kModalWithMinimise{true, true};
// Settings over the main window: blocks nothing, no minimise.
constexpr Dialog kFreeNoMinimise{false, false};
// The skin preview: blocks nothing, minimises.
constexpr Dialog kFreeWithMinimise{false, true};

// How the minimise came, as the windows show it once the desktop's answer settled. The owner's
// own title-bar button and a request naming the owner (a taskbar, xdotool) both take the owner
// and its dialogs down together (Minimised); a desktop that minimises the dialog alone leaves
// the owner up (OnScreen); a window of its own has no owner on the screen (None).
constexpr OwnerNow kWithItsOwner = OwnerNow::Minimised;
constexpr OwnerNow kAlone = OwnerNow::OnScreen;
constexpr OwnerNow kNoOwner = OwnerNow::None;

struct Case {
    const char* name;
    Dialog dialog;
    OwnerNow owner;
    bool back;
};

// One row for each input the rule reads.
const Case kCases[] = {
    // clang-format off
    {"AModalDialogStaysDownWithItsOwner",           kModalNoMinimise,   kWithItsOwner, false},
    {"AModalDialogMinimisedAloneComesBack",         kModalNoMinimise,   kAlone,        true},
    // Without an owner on the screen nothing waits for the window: the desktop's way stands.
    {"AModalDialogOfNoOwnerStaysDown",              kModalNoMinimise,   kNoOwner,      false},
    {"TheEditorStaysDownWithItsOwner",              kModalWithMinimise, kWithItsOwner, false},
    // It offers a minimise, but the main window it blocks would answer nothing.
    {"TheEditorMinimisedAloneComesBack",            kModalWithMinimise, kAlone,        true},
    {"TheEditorWithNoOwnerStaysDown",               kModalWithMinimise, kNoOwner,      false},
    {"SettingsStaysDownWithItsOwner",               kFreeNoMinimise,    kWithItsOwner, false},
    // It blocks nothing, but offers no minimise: the desktop drew the button anyway.
    {"SettingsMinimisedAloneComesBack",             kFreeNoMinimise,    kAlone,        true},
    {"SettingsWithNoOwnerStaysDown",                kFreeNoMinimise,    kNoOwner,      false},
    {"ThePreviewStaysDownWithItsOwner",             kFreeWithMinimise,  kWithItsOwner, false},
    // A window that neither waits nor lacks a minimise keeps the desktop's.
    {"ThePreviewMinimisedAloneStaysDown",           kFreeWithMinimise,  kAlone,        false},
    {"ThePreviewWithNoOwnerStaysDown",              kFreeWithMinimise,  kNoOwner,      false},
    // clang-format on
};

class WaitingMinimiseTest : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(WaitingMinimiseTest, ADialogComesBackOnlyWhileItsOwnerStaysUp) {
    const Case& c = GetParam();
    EXPECT_EQ(BringsBackFromMinimise({c.dialog.waits, c.dialog.offersMinimise, c.owner}), c.back);
}

INSTANTIATE_TEST_SUITE_P(Minimises, WaitingMinimiseTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// Two turns of the loop: the states the platform reported are delivered in the first, the
// check they posted runs in the second.
void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The desktop reports `state` for `w`, as a window manager's minimise or restore reaches Qt: the
// state recorded, and the change told as the platform's own.
void DesktopSets(QWidget& w, Qt::WindowStates state) {
    const Qt::WindowStates before = w.windowState();
    w.setWindowState(state);
    QWindowStateChangeEvent report(before);
    QSpontaneKeyEvent::setSpontaneous(&report);
    QApplication::instance()->notify(&w, &report);
}

bool Minimised(const QWidget& w) {
    return (w.windowState() & Qt::WindowMinimized) != 0;
}

// An owner, and a dialog without a minimise of its own that it waits for, transient for it, both
// on the screen; the watch installed.
struct Scene {
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> dialog =
        std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint |
                                               Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Scene() {
        WatchAsAWindowShows();
        owner->resize(200, 100);
        owner->show();
        dialog->resize(100, 50);
        (void)dialog->winId();  // its window, to be made transient before the first show
        dialog->windowHandle()->setTransientParent(owner->windowHandle());
        ShowWaiting(*dialog, owner.get(), [this] { dialog->show(); });
        Settle();
    }
    ~Scene() { EndTheWait(*dialog); }
};

}  // namespace

TEST(WaitingMinimise, ADialogMinimisedAloneComesBackOnItsOwn) {
    Scene scene;
    DesktopSets(*scene.dialog, Qt::WindowMinimized);
    Settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Minimised(*scene.dialog); }))
        << "the dialog stayed minimised over an owner on the screen";
    EXPECT_FALSE(Minimised(*scene.owner));
}

// Minimised together, in either order the desktop reports them: both stay down; the owner back
// on the screen brings the dialog with it.
TEST(WaitingMinimise, ADialogMinimisedWithItsOwnerStaysDownAndComesBackWithIt) {
    for (const bool ownerFirst : {true, false}) {
        SCOPED_TRACE(ownerFirst ? "owner first" : "dialog first");
        Scene scene;
        QWidget& first = ownerFirst ? *scene.owner : *scene.dialog;
        QWidget& second = ownerFirst ? *scene.dialog : *scene.owner;
        // Both reports in one turn of the loop, as a window manager's group minimise comes.
        DesktopSets(first, Qt::WindowMinimized);
        DesktopSets(second, Qt::WindowMinimized);
        Settle();
        Settle();
        EXPECT_TRUE(Minimised(*scene.owner));
        EXPECT_TRUE(Minimised(*scene.dialog)) << "the dialog came back without its owner";

        DesktopSets(*scene.owner, Qt::WindowNoState);
        Settle();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !Minimised(*scene.dialog); }))
            << "the dialog stayed minimised behind its owner";
    }
}

// A window whose title bar offers a minimise, and that nobody waits for, keeps the desktop's.
TEST(WaitingMinimise, AWindowThatOffersMinimiseAndBlocksNothingStaysDown) {
    Scene scene;
    EndTheWait(*scene.dialog);
    scene.dialog->setWindowFlags(scene.dialog->windowFlags() | Qt::WindowMinimizeButtonHint);
    scene.dialog->show();
    Settle();
    DesktopSets(*scene.dialog, Qt::WindowMinimized);
    Settle();
    Settle();
    EXPECT_TRUE(Minimised(*scene.dialog));
}
