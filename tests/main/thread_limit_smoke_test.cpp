// The real program's window run as a user of its own whose limit on tasks leaves one thread
// beside the main thread: the X connection's reader takes it, and no thread is left for Qt's
// pool, over which Qt's image routines would split the window's painting and the job's
// conversions and scalings, and wait for ever for the parts. The window opens all the same, a
// "Simple" job writes its pair and Ctrl+Q ends the program with status 0. Screenshots go to the
// build tree's "rendered" folder.
#include "main/program_run.h"
#include "main/x_driver.h"
#include "support/temp_folder.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QSize>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;

// A user that owns nothing on the machine, so that its tasks are the program's alone; no other
// test runs as it.
constexpr uid_t kUser = 65531;

// A line of /proc/`pid`/status, after its name: empty when there is none.
std::string StatusLine(qint64 pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(name + ":"))
            return line.substr(name.size() + 1);
    return {};
}

// Gives the folder and everything in it to `user`.
void GiveTo(const fs::path& folder, uid_t user) {
    ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
}

TEST(ThreadLimitSmoke, WithOneThreadBesideItTheWindowRunsASimpleJobAndQuits) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
    if (::geteuid() != 0)
        GTEST_SKIP() << "the limit counts every task of this user, whose other tasks vary: "
                        "only root can run the window as a user of its own";
    const char* authority = std::getenv("XAUTHORITY");
    testsupport::TempFolder temp;
    for (const char* name : {"tidewater.xml", "tidewater.png"})
        fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "examples" / name, temp / name);
    fs::create_directories(temp / "out");
    fs::create_directories(temp / "app");
    fs::create_directories(temp / "run");
    // The X server lets in whoever holds its cookie: the user gets a copy of its own.
    std::map<std::string, std::string> env;
    if (authority && fs::exists(authority)) {
        fs::copy_file(authority, temp / "xauthority");
        env["XAUTHORITY"] = (temp / "xauthority").string();
    }
    env["HOME"] = temp.Path().string();
    GiveTo(temp.Path(), kUser);

    // The main thread, the display check's child (gone before the threads are counted), and
    // one more.
    const rlim_t tasks = programrun::TasksOf(kUser) + 2;
    Program program(temp.Path(), env, {}, temp / "stderr.txt", [tasks] {
        const rlimit limit{tasks, tasks};
        if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0 ||
            ::setrlimit(RLIMIT_NPROC, &limit) != 0)
            ::_exit(125);
    });
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart("thread_limit_smoke_");
    if (!main && program.Process().state() == QProcess::NotRunning &&
        program.Process().exitCode() == 125)
        GTEST_SKIP() << "the program could not be run as a user of its own with a task limit";
    ASSERT_TRUE(main);
    MainWindowAt w{*main};

    ASSERT_TRUE(ChooseInput(w, temp / "tidewater.xml", "thread_limit_smoke_"));
    const fs::path output = temp / "out" / "tidewater-1280.xml";
    FillFilesPage(w, output, "1280");
    ChooseResize(w, Resize::Simple);
    Shot("thread_limit_smoke_", "4_recap_simple");
    DoTheJob(w);
    ASSERT_TRUE(WaitForText(temp / "app" / "Malvoren log.txt", "Finished in"))
        << "the Simple job did not end";
    Shot("thread_limit_smoke_", "5_after_the_job");
    // The main thread and the X connection's reader: no thread of Qt's pool, none left behind.
    const qint64 pid = program.Process().processId();
    EXPECT_EQ(std::stoi(StatusLine(pid, "Threads")), 2);
    EXPECT_TRUE(StatusLine(pid, "Uid").find(std::to_string(kUser)) != std::string::npos);
    // The 1024 × 1200 bitmap, 1.25 times: Qt's scaling and conversions of it were large
    // enough to be split over its pool.
    EXPECT_EQ(
        QImageReader(QString::fromStdString((temp / "out" / "tidewater-1280.png").string())).size(),
        QSize(1280, 1500));
    EXPECT_TRUE(fs::exists(output));

    w.Click(540, 366);  // an empty spot of the window, which takes the keys
    Keys({"ctrl+q"});
    EXPECT_TRUE(WaitUntilGone(main->id)) << "Ctrl+Q left the window up";
    ASSERT_TRUE(program.Process().waitForFinished(10000)) << "the program did not end";
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 0);
    // No line of the tool's own: no refusal, no memory message, no unhandled exception. (Qt's
    // file dialog notes that the thread it lists folders on could not start.)
    const std::string err = testsupport::ReadAll(temp / "stderr.txt");
    EXPECT_EQ(err.find("malvoren:"), std::string::npos) << err;
    EXPECT_EQ(err.find("Not enough memory"), std::string::npos) << err;
    EXPECT_EQ(err.find("unhandled"), std::string::npos) << err;
}

}  // namespace
