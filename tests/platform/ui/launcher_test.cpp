#include "platform/ui/launcher.h"

#include "platform/base/child_environment.h"
#include "platform/ui/dialogs.h"
#include "support/busy_machine.h"
#include "support/core_app.h"
#include "support/odd_names.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(LauncherTest, RecordingLauncherRecordsAndRestores) {
    {
        platform::ScopedRecordingLauncher launcher;
        std::vector<bool> outcomes;
        const auto note = [&outcomes](bool opened) { outcomes.push_back(opened); };
        platform::CurrentLauncher().OpenURL("https://example.org/guide", note);
        platform::CurrentLauncher().OpenItem("/home/u/skins", note);
        launcher->answer = false;
        platform::CurrentLauncher().OpenItem("/home/u/gone", note);
        platform::CurrentLauncher().OpenURL("https://example.org/none", nullptr);
        EXPECT_FALSE(platform::CurrentLauncher().LaunchProgram("/opt/t/Tarquell.exe"));
        EXPECT_EQ(launcher->requests,
                  (std::vector<std::string>{"url:https://example.org/guide", "item:/home/u/skins",
                                            "item:/home/u/gone", "url:https://example.org/none",
                                            "program:/opt/t/Tarquell.exe"}));
        EXPECT_EQ(outcomes, (std::vector<bool>{true, true, false}));
    }
    EXPECT_NE(dynamic_cast<platform::SystemLauncher*>(&platform::CurrentLauncher()), nullptr);
}

struct ShowUrlCase {
    const char* name;
    const char* url;
    const char* recorded;
};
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
    EXPECT_TRUE(platform::ShowURL("https://www.example.org/malvoren/user-guide"));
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

    EXPECT_EQ(c.show(path), c.handedOn);
    EXPECT_EQ(launcher->requests,
              c.handedOn ? std::vector<std::string>{"item:" + path} : std::vector<std::string>{});
    EXPECT_EQ(dialogs->shown, c.message
                                  ? std::vector<std::string>{std::string(c.message) + "\n" + path}
                                  : std::vector<std::string>{});
}
INSTANTIATE_TEST_SUITE_P(Launcher, ShowItemTest, ::testing::ValuesIn(kShowItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LauncherTest, SystemLauncherStartsAProgramAndRefusesAMissingOne) {
    platform::SystemLauncher system;
    EXPECT_TRUE(system.LaunchProgram("/bin/true"));
    testsupport::TempFolder dir;
    EXPECT_FALSE(system.LaunchProgram((dir / "Tarquell.exe").string()));
    const auto notAProgram = dir.Write("Tarquell setup.exe", "MZ not for this system");
    EXPECT_FALSE(system.LaunchProgram(notAProgram.string()));
}

// The system's launcher runs the desktop's opener (a script of the test's own, first on PATH)
// and reads how it ended from the event loop. Every opening the user asks for either opens or
// says why, with the address or path.
struct OpenerCase {
    const char* name;
    const char* script;  // the opener's body after it has noted its argument; nullptr: none
    bool opens;
};
const OpenerCase kOpenerCases[] = {
    // clang-format off
    {"OpenerSucceeds",         "exit 0",          true},
    {"NoProgramForTheKind",    "exit 3",          false},  // xdg-open: no browser, no file manager
    {"ActionFailed",           "exit 4",          false},
    {"OpenerMissing",          nullptr,           false},
    {"OpenerKilled",           "kill -KILL $$",   false},
    // clang-format on
};

// An application object for the opener's signals, unless the binary made one.
class OpenerFixture {
protected:
    OpenerFixture() { testsupport::EnsureCoreApplication(); }
    // The scripts note each argument they get in "args" and then do `body`.
    void InstallOpener(const char* body) {
        if (!body)
            return;
        const auto script = bin.Write(platform::kDesktopOpener,
                                      "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\n' \"$1\" >> '" +
                                          (work / "args").string() + "'\n" + body + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    }
    // Serves the event loop until every opener has ended.
    static void AwaitOpeners() {
        EXPECT_TRUE(testsupport::WaitUntil([] { return platform::RunningOpenerCount() == 0; }))
            << "an opener never ended";
        // An ended opener deletes itself later, once the loop goes round; a test's loop of
        // processEvents never does, so its deletions are made here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::vector<std::string> Arguments() const {
        std::vector<std::string> lines;
        std::error_code ec;
        if (!std::filesystem::exists(work / "args", ec))
            return lines;
        std::string all = testsupport::ReadAll(work / "args");
        for (std::size_t at = 0; (at = all.find('\n')) != std::string::npos;) {
            lines.push_back(all.substr(0, at));
            all.erase(0, at + 1);
        }
        return lines;
    }

    testsupport::TempFolder bin;   // the only folder on PATH
    testsupport::TempFolder work;  // what the openers are asked to open, and their notes
    ScopedEnv path{"PATH", bin.Path().string()};
    platform::ScopedScriptedDialogs dialogs;
};

class OpenerTest : public OpenerFixture, public ::testing::TestWithParam<OpenerCase> {};
TEST_P(OpenerTest, EachOpeningOpensOrSaysWhyWithThePath) {
    const OpenerCase& c = GetParam();
    InstallOpener(c.script);
    const std::string page = work.Write("guide.html", "<html></html>").string();
    const std::string folder = (work / "my skins").string();
    std::filesystem::create_directory(folder);
    const std::string url = "https://example.org/guide?p=1";

    EXPECT_TRUE(platform::ShowURL(url));
    EXPECT_TRUE(platform::ShowPage(page));
    EXPECT_TRUE(platform::ShowFolder(folder));
    AwaitOpeners();

    // The three ran side by side, so they may end in any order.
    std::vector<std::string> expected;
    if (!c.opens) {
        expected = {std::string(platform::kNoProgramForAddress) + "\n" + url,
                    std::string(platform::kNoProgramForAddress) + "\n" + page,
                    std::string(platform::kNoProgramForFolder) + "\n" + folder};
    }
    std::vector<std::string> shown = dialogs->shown;
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    // The opener gets the address as given and the items as encoded file addresses.
    std::vector<std::string> handed = Arguments();
    std::sort(handed.begin(), handed.end());
    std::vector<std::string> asked =
        c.script ? std::vector<std::string>{"file://" + (work / "my%20skins").string(),
                                            "file://" + page, url}
                 : std::vector<std::string>{};
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(handed, asked);
}
INSTANTIATE_TEST_SUITE_P(Launcher, OpenerTest, ::testing::ValuesIn(kOpenerCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the desktop's opener is handed for a folder or a page whose name is bytes that are not
// UTF-8 or that mean something in an address: the path's bytes, percent-encoded, which the
// opener decodes back to the same path.
class OpenerNameTest : public OpenerFixture,
                       public ::testing::TestWithParam<testsupport::OddName> {};
TEST_P(OpenerNameTest, TheOpenerGetsThePathsBytes) {
    const testsupport::OddName& c = GetParam();
    InstallOpener("exit 0");
    const std::string root = work.Path().string();
    // The temporary folder's own path is handed on as it stands: no byte of it is encoded.
    ASSERT_TRUE(testsupport::StandsUnencoded(root)) << root;
    const std::filesystem::path folder = work / c.folder;
    std::filesystem::create_directory(folder);
    const std::filesystem::path guide = folder / "UserGuide.html";
    work.Write((std::filesystem::path(c.folder) / "UserGuide.html").string(), "<html></html>");

    EXPECT_TRUE(platform::ShowFolder(folder.string()));
    AwaitOpeners();
    EXPECT_TRUE(platform::ShowPage(guide.string()));
    AwaitOpeners();

    const std::string address = "file://" + root + "/" + c.encoded;
    const std::vector<std::string> handed = Arguments();
    ASSERT_EQ(handed, (std::vector<std::string>{address, address + "/UserGuide.html"}));
    // Decoded as the opener does, each is the path it stands for, byte for byte.
    const auto decoded = [](const std::string& url) {
        return QByteArray::fromPercentEncoding(QByteArray::fromStdString(url.substr(7)))
            .toStdString();
    };
    EXPECT_EQ(decoded(handed[0]), folder.string());
    EXPECT_EQ(decoded(handed[1]), guide.string());
    EXPECT_TRUE(dialogs->shown.empty());
}
INSTANTIATE_TEST_SUITE_P(Launcher, OpenerNameTest, ::testing::ValuesIn(testsupport::OddNames()),
                         [](const auto& info) { return std::string(info.param.name); });

// The window is not held while the opener runs: the call returns at once, and the failure is
// told when the opener ends, from the event loop.
class OpenerWaitTest : public OpenerFixture, public ::testing::Test {};
TEST_F(OpenerWaitTest, TheCallReturnsBeforeTheOpenerEnds) {
    const std::string go = (work / "go").string();
    InstallOpener(("while [ ! -e '" + go + "' ]; do sleep 0.01; done\nexit 4").c_str());
    const std::string folder = (work / "skins").string();
    std::filesystem::create_directory(folder);

    EXPECT_TRUE(platform::ShowFolder(folder));
    EXPECT_EQ(platform::RunningOpenerCount(), 1u);
    EXPECT_TRUE(dialogs->shown.empty());
    work.Write("go", "");
    AwaitOpeners();
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{std::string(platform::kNoProgramForFolder) + "\n" + folder});
}

// The opener, and the browser or file manager it starts, get the environment the user started
// the tool with: a variable the tool set for itself afterwards (the display platform it chose,
// which would force a browser on Qt onto X) or removed is the user's again.
class OpenerEnvironmentTest : public OpenerFixture, public ::testing::Test {
protected:
    ~OpenerEnvironmentTest() override { platform::ForgetUserEnvironment(); }
};
TEST_F(OpenerEnvironmentTest, TheOpenerGetsTheUsersOwnEnvironment) {
    InstallOpener(("printf '%s|%s|%s\\n' \"${QT_QPA_PLATFORM-unset}\" \"$MALVOREN_TEST_USER\" "
                   "\"${MALVOREN_TEST_OWN-unset}\" > '" +
                   (work / "env").string() + "'")
                      .c_str());
    ScopedEnv userQpa{"QT_QPA_PLATFORM", std::nullopt};
    ScopedEnv user{"MALVOREN_TEST_USER", "set by the user"};
    ScopedEnv own{"MALVOREN_TEST_OWN", std::nullopt};
    platform::KeepUserEnvironment();
    ScopedEnv toolsQpa{"QT_QPA_PLATFORM", "xcb"};
    ScopedEnv toolsOwn{"MALVOREN_TEST_OWN", "1"};
    ScopedEnv userRemoved{"MALVOREN_TEST_USER", std::nullopt};

    EXPECT_TRUE(platform::ShowURL("https://example.org/"));
    AwaitOpeners();
    EXPECT_EQ(testsupport::ReadAll(work / "env"), "unset|set by the user|unset\n");
}

}  // namespace
