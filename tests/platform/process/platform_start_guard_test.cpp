#include "platform/process/platform_start_guard.h"

#include "platform/process/fake_x_server.h"
#include "support/socket_server.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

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

struct Received {
    QtMsgType type;
    std::optional<std::string> category;  // nothing for a message of no category
    std::string formatted;                // as Qt's default handler would print it
};
std::vector<Received>* g_received = nullptr;
void Record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!g_received)
        return;
    g_received->push_back(
        {type, context.category ? std::optional<std::string>(context.category) : std::nullopt,
         qFormatLogMessage(type, context, text).toStdString()});
}

// What Qt says while the platform is made is held and said when the guard goes, each message
// as it came: one of no category (Qt's errno warnings) is printed without a category, not as
// ": " and the text.
TEST(PlatformStartGuardTest, HeldMessagesAreSaidAsTheyCame) {
    std::vector<Received> received;
    g_received = &received;
    const QtMessageHandler original = qInstallMessageHandler(Record);
    {
        platform::PlatformStartGuard guard("unused", 2);
        errno = ENOTDIR;
        qErrnoWarning("QStandardPaths: error creating runtime directory '/x'");
        QMessageLogger(nullptr, 0, nullptr, "qt.test").warning("a categorised note");
        EXPECT_TRUE(received.empty());
    }
    qInstallMessageHandler(original);
    g_received = nullptr;
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].type, QtCriticalMsg);
    EXPECT_EQ(received[0].category, std::nullopt);
    EXPECT_EQ(received[0].formatted,
              "QStandardPaths: error creating runtime directory '/x' (Not a directory)");
    EXPECT_EQ(received[1].type, QtWarningMsg);
    EXPECT_EQ(received[1].category, std::optional<std::string>("qt.test"));
    EXPECT_EQ(received[1].formatted, "qt.test: a categorised note");
}

}  // namespace
