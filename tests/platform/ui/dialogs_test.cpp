/*
 * Tests the dialog layer through two providers. ScopedScriptedDialogs installs a scripted provider
 * for one scope; it records every request and answers from queues. The headless provider writes
 * boxes to standard error and cancels file choices. CurrentDialogs and the free helpers MsgBox and
 * YesNoBox go to whichever provider is installed, so the scripted cases install theirs first. The
 * last tests show that PlatformIsHeadless reads the environment, while IsHeadless asks the
 * installed provider.
 */
#include "platform/ui/dialogs.h"

#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

// Builds a message spec with only its text set, leaving the title, captions and icon at their
// defaults.
MessageDialogSpec Message(const std::string& text) {
    MessageDialogSpec spec;
    spec.message = text;
    return spec;
}

FileDialogSpec OpenFile(const std::string& title, const std::string& filter = "") {
    FileDialogSpec spec;
    spec.title = title;
    spec.filter = filter;
    return spec;
}

}  // namespace

TEST(DialogsTest, ScriptedProviderRecordsAndAnswers) {
    {
        ScopedScriptedDialogs dialogs;
        // Queued answers are used in order. This path answers the first open-file request, and the
        // Cancel answers the first message dialog.
        dialogs->QueueOpenFile(std::string("/x/skin.png"));
        dialogs->QueueButton(DialogButton::Cancel);
        MsgBox("hello");
        EXPECT_EQ(CurrentDialogs().GetOpenFile(OpenFile("Pick", "bmp;jpg;png")), "/x/skin.png");
        EXPECT_EQ(CurrentDialogs().GetOpenFile(FileDialogSpec{}),
                  std::nullopt);  // queue empty: cancelled
        EXPECT_EQ(CurrentDialogs().ShowMessageDialog(Message("Quit?")), DialogButton::Cancel);
        // The button queue is empty by now, so the scripted provider answers Action.
        EXPECT_EQ(CurrentDialogs().ShowMessageDialog(Message("Again?")), DialogButton::Action);
        EXPECT_EQ(dialogs->shown, (std::vector<std::string>{"hello", "Quit?", "Again?"}));
        ASSERT_EQ(dialogs->openRequests.size(), 2u);
        EXPECT_EQ(dialogs->openRequests[0].filter, "bmp;jpg;png");
    }
    // The previous (headless) provider is back.
    EXPECT_EQ(dynamic_cast<ScriptedDialogs*>(&CurrentDialogs()), nullptr);
}

TEST(DialogsTest, ScriptedProviderRecordsTitlesCaptionsAndTheOwningWindow) {
    ScopedScriptedDialogs dialogs;
    dialogs->QueueButton(DialogButton::Cancel);
    // YesNoBox turns Cancel into false. The spec it builds, checked below, carries Yes and No
    // captions, no alternate caption and a question icon.
    EXPECT_FALSE(YesNoBox("Replace the file?", "Malvoren Tool"));
    EXPECT_TRUE(YesNoBox("Replace it now?"));  // queue empty: the default "Yes"
    ASSERT_EQ(dialogs->dialogs.size(), 2u);
    const MessageDialogSpec& asked = dialogs->dialogs[0];
    EXPECT_EQ(asked.title, "Malvoren Tool");
    EXPECT_EQ(asked.message, "Replace the file?");
    EXPECT_EQ(asked.actionCaption, "Yes");
    EXPECT_EQ(asked.cancelCaption, "No");
    EXPECT_EQ(asked.alternateCaption, "");
    EXPECT_EQ(asked.icon, DialogIcon::Question);

    FileDialogSpec save;
    save.title = "Select a FileName for the XML output";
    save.filter = "xml";
    save.filterName = "XML Files";
    save.actionCaption = "Save";
    save.cancelCaption = "Cancel";
    save.parent = reinterpret_cast<QWidget*>(0x10);  // only recorded, never touched
    // Save and colour requests with nothing queued come back empty, yet each is still recorded
    // with its owning widget.
    EXPECT_EQ(CurrentDialogs().GetSaveFile(save), std::nullopt);
    EXPECT_EQ(CurrentDialogs().SelectColor("Select a Color", RGB(1, 2, 3),
                                           reinterpret_cast<QWidget*>(0x20)),
              std::nullopt);
    ASSERT_EQ(dialogs->saveRequests.size(), 1u);
    const FileDialogSpec& recorded = dialogs->saveRequests[0];
    EXPECT_EQ(recorded.title, "Select a FileName for the XML output");
    EXPECT_EQ(recorded.filterName, "XML Files");
    EXPECT_EQ(recorded.actionCaption, "Save");
    EXPECT_EQ(recorded.cancelCaption, "Cancel");
    EXPECT_EQ(recorded.parent, reinterpret_cast<QWidget*>(0x10));
    EXPECT_EQ(dialogs->colorPrompts, std::vector<std::string>{"Select a Color"});
    EXPECT_EQ(dialogs->colorOwners, std::vector<QWidget*>{reinterpret_cast<QWidget*>(0x20)});
}

TEST(DialogsTest, HeadlessProviderWritesToStandardErrorAndCancels) {
    HeadlessDialogs headless;
    ::testing::internal::CaptureStderr();
    // The headless provider prints the message on standard error and, with nobody to choose,
    // returns no file.
    headless.MsgBox("File does not exist.");
    const auto answer = headless.GetOpenFile(OpenFile("Choose the skin picture"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("File does not exist."), std::string::npos);
    EXPECT_EQ(answer, std::nullopt);
    EXPECT_EQ(headless.ShowMessageDialog(Message("Save?")), DialogButton::Action);
    MessageDialogSpec titled = Message("Replace the file?");
    titled.title = "Malvoren Tool";
    ::testing::internal::CaptureStderr();
    // With a title set, the line is the title, a colon and a space, then the message.
    headless.ShowMessageDialog(titled);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Malvoren Tool: Replace the file?\n");
}

// A box said on standard error (headless, or over a stop signal) names its title before its
// message; a title that shows nothing leaves no " : " behind.
TEST(DialogsTest, HeadlessBoxPrintsATitleOnlyWhereOneShows) {
    // Each case sets only the title; the message and explanation stay fixed, so the printed text
    // differs only in its prefix.
    struct Case {
        const char* name;
        std::string title;
        const char* printed;
    };
    // clang-format off
    const Case cases[] = {
        {"NoTitle",         "",              "Close?\nUnsaved values.\n"},
        {"BlankTitle",      kBlankTitle,     "Close?\nUnsaved values.\n"},
        {"SeveralBlanks",   "   ",           "Close?\nUnsaved values.\n"},
        {"TitleShown",      "Malvoren Tool", "Malvoren Tool: Close?\nUnsaved values.\n"},
        {"TitleAfterBlank", " Translate",    " Translate: Close?\nUnsaved values.\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        MessageDialogSpec spec = Message("Close?");
        spec.title = c.title;
        spec.explanation = "Unsaved values.";
        ::testing::internal::CaptureStderr();
        // In every case the explanation follows the message on its own line. The title prefix is
        // added only when the title holds a visible character, and a leading blank in it is kept.
        HeadlessDialogs().ShowMessageDialog(spec);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.printed) << c.name;
    }
}

TEST(DialogsTest, PlatformIsHeadlessWhenOffscreenOrAskedFor) {
    {
        const ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
        EXPECT_TRUE(PlatformIsHeadless());
    }
    // From here on QT_QPA_PLATFORM names a real platform, so only MALVOREN_HEADLESS can make the
    // run headless.
    const ScopedEnv xcb("QT_QPA_PLATFORM", "xcb");
    {
        const ScopedEnv asked("MALVOREN_HEADLESS", "1");
        EXPECT_TRUE(PlatformIsHeadless());
    }
    const ScopedEnv notAsked("MALVOREN_HEADLESS", std::nullopt);
    EXPECT_FALSE(PlatformIsHeadless());
}

TEST(DialogsTest, TheInstalledProviderDecidesWhetherTheRunIsHeadless) {
    // Offscreen, yet a test that scripts the dialogs sees the interactive paths.
    const ScopedEnv offscreen("QT_QPA_PLATFORM", "offscreen");
    EXPECT_TRUE(IsHeadless());  // the headless provider until another is installed
    {
        ScopedScriptedDialogs dialogs;
        // The scripted provider overrides the offscreen platform: IsHeadless now follows the
        // provider's headless field, which starts false.
        EXPECT_FALSE(IsHeadless());
        dialogs->headless = true;  // a test that stands for a batch run without a display
        EXPECT_TRUE(IsHeadless());
    }
    EXPECT_TRUE(IsHeadless());
}
