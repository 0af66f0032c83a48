/*
 * Tests how web addresses, pages, folders and programs are handed to the launcher of the system.
 * For its scope, a ScopedRecordingLauncher takes the place of the current launcher: it records
 * each request as a "kind:target" string and answers with its answer field. ScopedScriptedDialogs
 * collects the messages meant for the user instead of showing them. ShowURL passes on only the
 * addresses that the cases below accept. ShowPage and ShowFolder check the item on disk before
 * they pass it on. The last test runs the real SystemLauncher.
 */
#include "platform/launcher.h"

#include "platform/dialogs.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(LauncherTest, RecordingLauncherRecordsAndRestores) {
    {
        platform::ScopedRecordingLauncher launcher;
        EXPECT_TRUE(platform::CurrentLauncher().OpenURL("https://example.org/guide"));
        EXPECT_TRUE(platform::CurrentLauncher().OpenItem("/home/u/skins"));
        // With answer set to false, the next request reports failure but is still recorded.
        launcher->answer = false;
        EXPECT_FALSE(platform::CurrentLauncher().LaunchProgram("/opt/t/Tarquell.exe"));
        EXPECT_EQ(launcher->requests,
                  (std::vector<std::string>{"url:https://example.org/guide", "item:/home/u/skins",
                                            "program:/opt/t/Tarquell.exe"}));
    }
    // When the scope of the recording launcher ends, the current launcher is a SystemLauncher
    // again.
    EXPECT_NE(dynamic_cast<platform::SystemLauncher*>(&platform::CurrentLauncher()), nullptr);
}

struct ShowUrlCase {
    const char* name;
    const char* url;
    const char* recorded;
};
// Only http and https addresses with a host are opened, and the case of the scheme does not
// matter. Any other address is recorded as "refused:" followed by the address as given, so the
// empty address records just "refused:".
const ShowUrlCase kShowUrlCases[] = {
    // clang-format off
    {"HttpOpens",              "http://www.virtualdj.com/",          "url:http://www.virtualdj.com/"},
    {"HttpsOpens",             "https://example.org/guide?p=1",      "url:https://example.org/guide?p=1"},
    {"SchemeCaseDoesNotMatter", "HTTPS://example.org/",              "url:HTTPS://example.org/"},
    {"FileIsRefused",          "file:///etc/passwd",                 "refused:file:///etc/passwd"},
    {"JavascriptIsRefused",    "javascript:alert(1)",                "refused:javascript:alert(1)"},
    {"OtherSchemesAreRefused", "ftp://example.org/x",                "refused:ftp://example.org/x"},
    {"NoSchemeIsRefused",      "www.example.org",                    "refused:www.example.org"},
    {"NoHostIsRefused",        "http:///etc/passwd",                 "refused:http:///etc/passwd"},
    {"EmptyIsRefused",         "",                                   "refused:"},
    // clang-format on
};
class ShowUrlTest : public ::testing::TestWithParam<ShowUrlCase> {};
TEST_P(ShowUrlTest, OpensOnlyWebAddresses) {
    platform::ScopedRecordingLauncher launcher;
    platform::ScopedScriptedDialogs dialogs;
    const bool opened = platform::ShowURL(GetParam().url);
    // ShowURL returns true exactly when the address reached the launcher as a url request.
    EXPECT_EQ(opened, std::string(GetParam().recorded).starts_with("url:"));
    EXPECT_EQ(launcher->requests, std::vector<std::string>{GetParam().recorded});
    EXPECT_TRUE(dialogs->shown.empty());
}
INSTANTIATE_TEST_SUITE_P(Launcher, ShowUrlTest, ::testing::ValuesIn(kShowUrlCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No web browser installed: the launcher refuses, and the user reads why and the address.
TEST(LauncherTest, AnAddressThatNoProgramCanOpenIsShownToTheUser) {
    platform::ScopedRecordingLauncher launcher;
    platform::ScopedScriptedDialogs dialogs;
    launcher->answer = false;
    EXPECT_FALSE(platform::ShowURL("https://www.example.org/malvoren/user-guide"));
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{"No program on this computer could open this address. You "
                                       "can copy it into a web browser:\n"
                                       "https://www.example.org/malvoren/user-guide"});
}

// A page (the user guide) and a folder go to the launcher only when they are there and of
// their kind; whatever keeps them from opening is told to the user with the path.
struct ShowItemCase {
    const char* name;
    bool (*show)(const std::string&);
    const char* item;  // in the temporary folder, which holds "guide.html" and "skins/"
    bool launcherAnswer;
    bool handedOn;
    const char* message;  // its first line; the path follows; nullptr: none
};
// A missing item never reaches the launcher and gives kItemNotFound. So does an item of the wrong
// kind, such as a folder given as a page or a file given as a folder. An item that reaches a
// launcher answering false gives the no-program message for its kind.
const ShowItemCase kShowItemCases[] = {
    // clang-format off
    {"PageOpens",               platform::ShowPage,   "guide.html", true,  true,  nullptr},
    {"PageWithoutAProgram",     platform::ShowPage,   "guide.html", false, true,  platform::kNoProgramForAddress},
    {"MissingPage",             platform::ShowPage,   "gone.html",  true,  false, platform::kItemNotFound},
    {"FolderIsNoPage",          platform::ShowPage,   "skins",      true,  false, platform::kItemNotFound},
    {"FolderOpens",             platform::ShowFolder, "skins",      true,  true,  nullptr},
    {"FolderWithoutAProgram",   platform::ShowFolder, "skins",      false, true,  platform::kNoProgramForFolder},
    {"MissingFolder",           platform::ShowFolder, "gone",       true,  false, platform::kItemNotFound},
    {"FileIsNoFolder",          platform::ShowFolder, "guide.html", true,  false, platform::kItemNotFound},
    // clang-format on
};
class ShowItemTest : public ::testing::TestWithParam<ShowItemCase> {};
TEST_P(ShowItemTest, OpensWhatIsThereAndSaysWhyNot) {
    const ShowItemCase& c = GetParam();
    testsupport::TempFolder dir;
    dir.Write("guide.html", "<html></html>");
    std::filesystem::create_directory(dir / "skins");
    const std::string path = (dir / c.item).string();
    platform::ScopedRecordingLauncher launcher;
    platform::ScopedScriptedDialogs dialogs;
    launcher->answer = c.launcherAnswer;

    // Success needs both the hand-on and a yes from the launcher. PageWithoutAProgram, for
    // example, is handed on but returns false.
    EXPECT_EQ(c.show(path), c.handedOn && c.launcherAnswer);
    EXPECT_EQ(launcher->requests,
              c.handedOn ? std::vector<std::string>{"item:" + path} : std::vector<std::string>{});
    // A message is the first line of the case, a newline, and then the full path.
    EXPECT_EQ(dialogs->shown, c.message
                                  ? std::vector<std::string>{std::string(c.message) + "\n" + path}
                                  : std::vector<std::string>{});
}
INSTANTIATE_TEST_SUITE_P(Launcher, ShowItemTest, ::testing::ValuesIn(kShowItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LauncherTest, SystemLauncherStartsAProgramAndRefusesAMissingOne) {
    platform::SystemLauncher system;
    // /bin/true starts. A path that does not exist gives false, and so does a file whose contents
    // are no program for this system.
    EXPECT_TRUE(system.LaunchProgram("/bin/true"));
    testsupport::TempFolder dir;
    EXPECT_FALSE(system.LaunchProgram((dir / "Tarquell.exe").string()));
    const auto notAProgram = dir.Write("Tarquell setup.exe", "MZ not for this system");
    EXPECT_FALSE(system.LaunchProgram(notAProgram.string()));
}

}  // namespace
