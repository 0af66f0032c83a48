#include "platform/widgets/waiting/minimise.h"

#include "platform/widgets/waiting/wait.h"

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

// A dialog of each kind, as the program shows it: whether its owner (or every window) waits for
// its answer, and whether its title bar offers a minimise of its own.
struct Dialog {
    bool waits;
    bool offersMinimise;
};
constexpr Dialog kAbout{true, false};       // modal within the main window, no minimise
constexpr Dialog kEditor{true, true};       // the translation editor: modal, a document window
constexpr Dialog kSettings{false, false};   // over the main window, blocks nothing
constexpr Dialog kFileDialog{true, false};  // Qt's, modal, no minimise
constexpr Dialog kBox{true, false};         // a message box, modal, no minimise
constexpr Dialog kPreview{false, true};     // the skin preview: blocks nothing, minimises

// How the minimise came, as the windows show it once the desktop's answer settled. The owner's
// own title-bar button and a request naming the owner (a taskbar, xdotool) both take the owner
// and its dialogs down together; a desktop that minimises the dialog alone leaves the owner up.
constexpr OwnerNow kOwnersButton = OwnerNow::Minimised;
constexpr OwnerNow kRequestForTheOwner = OwnerNow::Minimised;
constexpr OwnerNow kDialogAlone = OwnerNow::OnScreen;

struct Case {
    const char* name;
    Dialog dialog;
    OwnerNow owner;
    bool back;
};

const Case kCases[] = {
    // clang-format off
    {"AboutStaysDownWithTheOwnersButton",            kAbout,      kOwnersButton,       false},
    {"AboutStaysDownWithARequestForTheOwner",        kAbout,      kRequestForTheOwner, false},
    {"AboutMinimisedAloneComesBack",                 kAbout,      kDialogAlone,        true},
    {"TheEditorStaysDownWithTheOwnersButton",        kEditor,     kOwnersButton,       false},
    {"TheEditorStaysDownWithARequestForTheOwner",    kEditor,     kRequestForTheOwner, false},
    // It offers a minimise, but the main window it blocks would answer nothing.
    {"TheEditorMinimisedAloneComesBack",             kEditor,     kDialogAlone,        true},
    {"SettingsStaysDownWithTheOwnersButton",         kSettings,   kOwnersButton,       false},
    {"SettingsStaysDownWithARequestForTheOwner",     kSettings,   kRequestForTheOwner, false},
    // It blocks nothing, but offers no minimise: the desktop drew the button anyway.
    {"SettingsMinimisedAloneComesBack",              kSettings,   kDialogAlone,        true},
    {"AFileDialogStaysDownWithTheOwnersButton",      kFileDialog, kOwnersButton,       false},
    {"AFileDialogStaysDownWithARequestForTheOwner",  kFileDialog, kRequestForTheOwner, false},
    {"AFileDialogMinimisedAloneComesBack",           kFileDialog, kDialogAlone,        true},
    {"ABoxStaysDownWithTheOwnersButton",             kBox,        kOwnersButton,       false},
    {"ABoxStaysDownWithARequestForTheOwner",         kBox,        kRequestForTheOwner, false},
    {"ABoxMinimisedAloneComesBack",                  kBox,        kDialogAlone,        true},
    // A window that neither waits nor lacks a minimise keeps the desktop's.
    {"ThePreviewMinimisedAloneStaysDown",            kPreview,    kDialogAlone,        false},
    // Without an owner on the screen nothing waits for the window: the desktop's way stands.
    {"AWindowOfItsOwnStaysDown",                     kAbout,      OwnerNow::None,      false},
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
        WatchMinimises();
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
