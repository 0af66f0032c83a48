// The real program under an X server (xvfb-run): its windows carry the tool's icon for the
// window manager (_NET_WM_ICON, read with xprop), and F1 hands the shipped user guide to the
// desktop's opener (xdg-open), or, with none on PATH, says so with the guide's path.
// Screenshots go to the build tree's "rendered" folder.
#include "main/x_driver.h"
#include "support/busy_machine.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;

constexpr const char* kShots = "launch_";

// What xprop says of the icon of the window `id`: one "Icon (W x H):" line per size.
std::string IconOf(const std::string& id) {
    QProcess xprop;
    xprop.start("xprop", {"-len", "1000000", "-id", QString::fromStdString(id), "_NET_WM_ICON"});
    if (!xprop.waitForFinished(testsupport::kBusyMachineWaitMs))
        return {};
    return xprop.readAllStandardOutput().toStdString();
}

// The guide that the program finds: in the resources the tests name, else in "resources/"
// beside it in the build tree.
std::string Guide() {
    const char* named = std::getenv("MALVOREN_RESOURCES_DIR");
    const fs::path folder =
        named && *named ? fs::path(named) : fs::path(MALVOREN_EXE).parent_path() / "resources";
    return (folder / "UserGuide.html").string();
}

class LaunchSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
        ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
        ASSERT_TRUE(fs::is_regular_file(Guide()));
        fs::create_directories(temp / "bin");
    }
    /// The main window of the program started with only `bin/` of the temporary folder on PATH,
    /// its first start passed and the window given the keyboard.
    std::optional<XWindow> Start(Program& program) {
        EXPECT_TRUE(program.WaitForStarted());
        const auto main = PassFirstStart();
        if (main) {
            MainWindowAt{*main}.Click(540, 366);  // an empty spot, which takes the keys
            // Without a window manager, a busy machine may deliver the next key before the
            // click moved the focus: the keyboard goes to the window before any key is sent.
            Xdo({"windowfocus", "--sync", QString::fromStdString(main->id)});
        }
        return main;
    }

    testsupport::TempFolder temp;
    std::map<std::string, std::string> env{{"PATH", (temp / "bin").string()}};
};

TEST_F(LaunchSmoke, WindowsCarryTheIconAndF1OpensTheShippedGuide) {
    // An opener that only notes what it was asked to open.
    const fs::path asked = temp / "asked.txt";
    const fs::path opener = temp.Write(
        "bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + asked.string() + "'\n");
    fs::permissions(opener, fs::perms::owner_all);

    Program program(temp.Path(), env);
    const auto main = Start(program);
    ASSERT_TRUE(main);
    const std::string icon = IconOf(main->id);
    EXPECT_NE(icon.find("Icon (48 x 48):"), std::string::npos) << icon.substr(0, 200);
    EXPECT_NE(icon.find("Icon (256 x 256):"), std::string::npos) << icon.substr(0, 200);

    Keys({"F1"});
    ASSERT_TRUE(WaitForText(asked, "UserGuide.html")) << "F1 opened nothing";
    EXPECT_EQ(testsupport::ReadAll(asked), "file://" + Guide() + "\n");
    Shot(kShots, "1_f1_handed_on");
}

// F1 where the guide cannot be opened: no opener on PATH, or one that runs and fails as xdg-open
// does on a desktop without a web browser (3), or one that is killed. The program says so in a
// box of its own once the opener has ended, while the window goes on being served.
struct FailingOpener {
    const char* name;
    const char* script;  // the opener's body; nullptr: none on PATH
};
const FailingOpener kFailingOpeners[] = {
    {"NoOpener", nullptr},
    {"NoBrowser", "exit 3"},
    {"OpenerKilled", "kill -KILL $$"},
};
class FailingOpenerSmoke : public LaunchSmoke,
                           public ::testing::WithParamInterface<FailingOpener> {};
TEST_P(FailingOpenerSmoke, F1SaysSoWithTheGuidesPath) {
    if (GetParam().script) {
        const fs::path opener =
            temp.Write("bin/xdg-open", std::string("#!/bin/sh\n") + GetParam().script + "\n");
        fs::permissions(opener, fs::perms::owner_all);
    }
    Program program(temp.Path(), env);
    const auto main = Start(program);
    ASSERT_TRUE(main);
    const std::set<std::string> before = Ids();
    Keys({"F1"});
    // Titled as every other window of the tool, not with the binary's name.
    const auto box = WaitForWindow("Malvoren Tool", 0, before);
    ASSERT_TRUE(box) << "F1 with a failing opener showed nothing";
    Shot(kShots, std::string("2_f1_") + GetParam().name);
    // A dialog of ours carries the icon too.
    EXPECT_NE(IconOf(box->id).find("Icon (48 x 48):"), std::string::npos);
    Keys({"Return"});
    EXPECT_TRUE(WaitUntilGone(box->id));
}
INSTANTIATE_TEST_SUITE_P(Openers, FailingOpenerSmoke, ::testing::ValuesIn(kFailingOpeners),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
