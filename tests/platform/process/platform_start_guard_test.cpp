#include "platform/process/platform_start_guard.h"

#include "platform/process/fake_x_server.h"
#include "support/socket_server.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <string>

namespace {

using fakex::FakeXServer;
using fakex::FreeDisplayNumber;
using fakex::kBeforeScreens;
using fakex::SetupReply;

// Qt's platform made under the guard on `display`, as the program makes its application.
[[noreturn]] void StartQtUnderTheGuard(const std::string& display, const std::string& line) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    platform::PlatformStartGuard guard(line, 2);
    int argc = 1;
    char name[] = "malvoren";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    std::exit(0);
}

// Qt's X plugin meets a display that its own connection cannot use (here one that no check
// was asked about): under the guard, the process ends with the one line and status 2, never
// with Qt's abort.
TEST(PlatformStartGuardDeathTest, QtsPlatformFailureBecomesTheOneLine) {
    const int n = FreeDisplayNumber();
    const testsupport::SocketServer server =
        FakeXServer(n, SetupReply({.cutAfter = kBeforeScreens}));
    ASSERT_TRUE(server.Listens());
    const std::string display = ":" + std::to_string(n);
    const std::string line =
        "malvoren: the main window cannot open: the X server at DISPLAY=" + display +
        " answered in a way Qt cannot use.";
    EXPECT_EXIT(StartQtUnderTheGuard(display, line), ::testing::ExitedWithCode(2),
                "^malvoren: the main window cannot open: the X server at DISPLAY=:[0-9]+ "
                "answered in a way Qt cannot use.\n$");
}

}  // namespace
