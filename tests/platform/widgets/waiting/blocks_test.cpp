#include "platform/widgets/waiting/blocks.h"

#include "platform/desktop/desktop.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/waiting/wait.h"
#include "platform/widgets/window.h"
#include "support/temp_folder.h"
#include "waiting_windows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <string>
#include <vector>

using namespace platform;
using waiting_test::InputWindow;
using waiting_test::OwnBlockDesktop;
using waiting_test::OwnBoxBlockTest;

namespace {

// Shorthands for a block as the window asked about sees it.
constexpr BlockSeen kOff{false, true, false, false};          // not on the screen
constexpr BlockSeen kOverAll{true, true, false, false};       // blocks every other window
constexpr BlockSeen kOverAllMine{true, true, true, false};    // the window asked about is its own
constexpr BlockSeen kWithinMine{true, false, false, true};    // within the window's own owner
constexpr BlockSeen kWithinOther{true, false, false, false};  // within another window
constexpr BlockSeen kWithinItself{true, false, true, false};  // the window is the waiting one

struct SeenCase {
    const char* name;
    std::vector<BlockSeen> blocks;  // made in this order, the latest last
    std::optional<std::size_t> expected;
};

const SeenCase kSeenCases[] = {
    {"NoBlockBlocksNothing", {}, std::nullopt},
    {"ABlockOverAllBlocksAnyOtherWindow", {kOverAll}, 0},
    {"ABlockOffTheScreenBlocksNothing", {kOff}, std::nullopt},
    {"AWindowOfTheBlocksOwnIsNeverBlockedByIt", {kOverAllMine}, std::nullopt},
    {"ABlockWithinBlocksItsOwnersWindow", {kWithinMine}, 0},
    // The owner's other windows (transient for it, not its children) stay usable.
    {"ABlockWithinLeavesOtherWindowsAlone", {kWithinOther}, std::nullopt},
    // The window asked about waits itself, made after a box over every window (a box of the
    // job's, then a "replace?" box within a file dialog): the blocks made before it never block it.
    {"AWaitingWindowIsFreeOfTheBlocksBeforeIt", {kOverAll, kWithinItself}, std::nullopt},
    {"AWindowOfALaterBlockIsFreeOfEarlierOnes", {kOverAll, kOverAllMine}, std::nullopt},
    // Index 1 blocks; index 0 would as well, but the latest answers.
    {"TwoBlocksOverAllTheLatestKeepsTheInput", {kOverAll, kOverAll}, 1},
    // The latest is off the screen (a box whose wait ended): the one before answers.
    {"ABlockOffTheScreenLeavesItToTheOneBefore", {kWithinMine, kOff}, 0},
    {"ABlockWithinElsewhereLeavesItToTheOneBefore", {kOverAll, kWithinOther}, 0},
};

class BlockThatKeepsTest : public ::testing::TestWithParam<SeenCase> {};

TEST_P(BlockThatKeepsTest, TheLatestBlockInForceThatKeepsTheWindowAnswers) {
    const SeenCase& c = GetParam();
    EXPECT_EQ(platform::BlockThatKeeps(c.blocks), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Blocks, BlockThatKeepsTest, ::testing::ValuesIn(kSeenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What is up over the main window: the editor modal within it (its own modal loop, as the
// editor's), that and a file dialog modal within the editor, or the editor modal to every window.
enum class Stage { EditorWithin, EditorsFileDialog, EditorOverEveryWindow };
// Who is asked: the main window, a Settings shown over it (beside the editor), the editor, the
// editor's file dialog.
enum class Role { Main, Settings, Editor, FileDialog };

struct BlockCase {
    const char* name;
    Stage stage;
    Role role;
    bool takesInput;  // a click and a key reach it
};

const BlockCase kBlockCases[] = {
    // clang-format off
    {"TheOwnerIsBlocked",                      Stage::EditorWithin,          Role::Main,       false},
    {"AWindowBesideItOverTheOwnerIsUsable",    Stage::EditorWithin,          Role::Settings,   true},
    {"TheModalWindowIsUsable",                 Stage::EditorWithin,          Role::Editor,     true},
    {"ItsOwnFileDialogBlocksTheModalWindow",   Stage::EditorsFileDialog,     Role::Editor,     false},
    {"TheOwnerStaysBlockedUnderThatDialog",    Stage::EditorsFileDialog,     Role::Main,       false},
    {"TheWindowBesideStaysUsable",             Stage::EditorsFileDialog,     Role::Settings,   true},
    {"ItsOwnFileDialogIsUsable",               Stage::EditorsFileDialog,     Role::FileDialog, true},
    {"ModalToEveryWindowBlocksTheOwner",       Stage::EditorOverEveryWindow, Role::Main,       false},
    {"ModalToEveryWindowBlocksTheWindowBeside", Stage::EditorOverEveryWindow, Role::Settings,  false},
    {"ModalToEveryWindowIsItselfUsable",       Stage::EditorOverEveryWindow, Role::Editor,     true},
    // clang-format on
};

class ModalBlockTest : public ::testing::TestWithParam<BlockCase> {
protected:
    void TearDown() override {
        Window::SetModalHook({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// A click at the window's top left and the key "a": true when both reached it.
bool TakesInput(InputWindow& w) {
    const int presses = w.presses;
    const int keys = w.keys;
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(w.windowHandle(), Qt::Key_A);
    return w.presses == presses + 1 && w.keys == keys + 1;
}

// A click into the dialog's name field and the key "a": true when the field took both.
bool TakesInput(QFileDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name)
        return false;
    name->clear();
    dialog.setFocus();
    QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {},
                      name->mapTo(&dialog, QPoint(5, name->height() / 2)));
    const bool focused = name->hasFocus();
    QTest::keyClick(dialog.windowHandle(), Qt::Key_A);
    return focused && name->text() == "a";
}

}  // namespace

// Who takes a click and a key while a window is modal within the main window, and while a file
// dialog is modal within that window: the window it is within alone is blocked, never another
// window over the same owner (a Settings open beside the editor); a window modal to every window
// blocks them all.
TEST_P(ModalBlockTest, AWindowModalWithinAnotherBlocksThatWindowAlone) {
    const BlockCase& c = GetParam();
    testsupport::TempFolder temp;
    auto* main = new InputWindow("Main", QRect(100, 100, 500, 400));
    main->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    auto* settings = new InputWindow("Settings", QRect(0, 0, 200, 100));
    settings->ShowOver(*main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
    QPointer<InputWindow> editor = new InputWindow("Translate", QRect(0, 0, 300, 200));

    std::optional<bool> took;
    bool dialogShown = false;
    Window::SetModalHook([&](Window&) {
        InputWindow* const windows[] = {main, settings, editor};
        if (c.stage != Stage::EditorsFileDialog) {
            took = TakesInput(*windows[static_cast<int>(c.role)]);
            editor->Close();
            return;
        }
        QTimer::singleShot(0, [&] {
            auto* dialog = editor->findChild<QFileDialog*>();
            dialogShown = dialog && dialog->isVisible();
            if (!dialog)
                return;
            took = c.role == Role::FileDialog ? TakesInput(*dialog)
                                              : TakesInput(*windows[static_cast<int>(c.role)]);
            dialog->reject();
        });
        FileDialogSpec spec;
        spec.title = "Select a language file";
        spec.initialFolder = temp.Path().string();
        spec.parent = editor;
        EXPECT_EQ(QtDialogs().GetOpenFile(spec), std::nullopt);
        EXPECT_TRUE(dialogShown);
        editor->Close();
    });
    editor->ShowModalWithin(c.stage == Stage::EditorOverEveryWindow ? nullptr : main);
    ASSERT_TRUE(took.has_value()) << "nothing was asked";
    EXPECT_EQ(*took, c.takesInput);
    // The editor gone, the main window and the window beside it take input again.
    EXPECT_TRUE(TakesInput(*main));
    EXPECT_TRUE(TakesInput(*settings));
    settings->Close();
    main->Close();
}

INSTANTIATE_TEST_SUITE_P(Stages, ModalBlockTest, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A window-modal box (a file dialog or colour chooser of a window's) blocks the window it
// belongs to alone, whether application-modal boxes block by themselves or through Qt: another
// window transient for the same window (a Settings beside the editor) stays usable, and so does
// a window of no one's.
TEST_F(OwnBoxBlockTest, AWindowModalBoxBlocksItsWindowAlone) {
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QWidget beside(&owner, Qt::Dialog);
    QWidget other;
    beside.show();
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beside));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    ASSERT_EQ(beside.windowHandle()->transientParent(), owner.windowHandle());
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "boxes blocking by themselves" : "boxes blocking through Qt");
        m_desktop.reset();
        if (own)
            m_desktop.emplace(OwnBlockDesktop());
        QDialog box(&owner);
        box.setWindowModality(Qt::WindowModal);
        bool ownerBlocked = false;
        bool besideBlocked = true;
        bool otherBlocked = true;
        bool qtModal = true;
        QTimer::singleShot(0, [&] {
            ownerBlocked = KeptByOurBlock(owner);
            besideBlocked = KeptByOurBlock(beside);
            otherBlocked = KeptByOurBlock(other);
            qtModal = QGuiApplication::modalWindow() != nullptr;
            box.accept();
        });
        EXPECT_EQ(RunBox(box, nullptr), QDialog::Accepted);
        EXPECT_TRUE(ownerBlocked);
        EXPECT_FALSE(besideBlocked);
        EXPECT_FALSE(otherBlocked);
        EXPECT_FALSE(qtModal) << "Qt's modality would block the window beside";
        EXPECT_FALSE(KeptByOurBlock(owner)) << "the box gone, its window takes input again";
    }
}
