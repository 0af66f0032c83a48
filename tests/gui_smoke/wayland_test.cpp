// Under Wayland, on a headless Weston of the test's own (run_under_weston.sh): each kind of
// window asked to maximise, as the maximise button of Qt's own title bar asks, goes the round
// trip through the compositor and keeps its size; a reply at another size would be a protocol
// error that ends the process. Then the real program, asked the same for its windows, lives on
// and closes with its settings written.
#include "engine/xml/browser.h"
#include "platform/pictures/graphics.h"
#include "platform/pictures/picture.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/fixed_size.h"
#include "platform/widgets/overlay.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/window.h"
#include "support/temp_folder.h"
#include "windows/options/browser_options_window.h"
#include "windows/options/more_options_window.h"
#include "windows/options/settings_window.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class WaylandSmoke : public testsupport::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"))
            << "run me with run_under_weston.sh";
    }
};

// Asks `window` to maximise as the title bar's button does and waits for the compositor's
// answer and the window's own size back.
void ExpectItKeepsItsSize(QWidget& window, const char* kind) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QSize before = window.size();
    QWindow* handle = window.windowHandle();
    int maximised = 0;
    const auto watch =
        QObject::connect(handle, &QWindow::windowStateChanged, [&maximised](Qt::WindowState state) {
            if (state == Qt::WindowMaximized)
                ++maximised;
        });
    handle->setWindowStates(handle->windowStates() | Qt::WindowMaximized);
    // Our request, then the compositor's configure in the maximised state (Weston grants a
    // maximise whatever the window's size limits say), then the normal state at the window's
    // own size.
    const bool back = QTest::qWaitFor(
        [&] {
            return maximised >= 2 && !(handle->windowStates() & Qt::WindowMaximized) &&
                   window.size() == before && !platform::UndoingMaximise(window);
        },
        10000);
    QObject::disconnect(watch);
    EXPECT_TRUE(back) << maximised << " maximised states, " << window.width() << " x "
                      << window.height();
    // Something that repaints commits the surface again at its size; a mismatch with the
    // compositor's state would end the process here.
    window.update();
    window.repaint();
    QTest::qWait(0);
    EXPECT_EQ(window.size(), before);
}

TEST_F(WaylandSmoke, EachKindOfWindowKeepsItsSizeThroughAMaximise) {
    Browser::Browser_Width = {612};
    Browser::Browser_Height = {320};
    auto& browserOptions = Browser_Options_Window::Instance();
    ExpectItKeepsItsSize(browserOptions, "option dialog");
    browserOptions.Close();

    auto& more = More_Options_Window::Instance();
    ExpectItKeepsItsSize(more, "More Options");
    more.Close();

    auto& settings = SettingsWindow::OpenNew();
    ExpectItKeepsItsSize(settings, "Settings");
    settings.Close();

    platform::MessageDialogSpec spec;
    spec.message = "A message box under Wayland.";
    platform::MessageDialogWindow box(spec, true, nullptr);
    box.FitIntoScreen();
    box.show();
    ExpectItKeepsItsSize(box, "message box");
    box.hide();
}

std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

void KeepWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg)
        Warnings().push_back(text.toStdString());
}

// Wayland sets no window opacity: a balloon's fade, one step at a time, says nothing.
TEST_F(WaylandSmoke, ABalloonFadesWithoutAWord) {
    EXPECT_TRUE(platform::OverlayWindow::PaintsFade());
    auto* owner = new platform::Window;
    owner->SetWidth(300);
    owner->SetHeight(200);
    owner->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(owner));
    platform::OverlayWindow balloon(40, 40, 120, 60);
    balloon.Pict = platform::Picture::New(120, 60);
    platform::Graphics& g = balloon.Pict->Graphics();
    g.ForeColor = platform::RGB(0xFF, 0xFF, 0xE0);
    g.FillRect(0, 0, 120, 60);
    balloon.SetOwner(owner);
    Warnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    balloon.SetAlpha(0);
    balloon.UpdateShow();
    for (int step = 1; step <= 20; ++step) {
        balloon.SetAlpha(step / 20.0);
        QTest::qWait(0);
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&balloon));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    balloon.Close();
    owner->Close();
}

TEST_F(WaylandSmoke, TheProgramLivesOnThroughMaximisesAndWritesItsSettings) {
    testsupport::TempFolder temp;
    const fs::path settings = temp / "cfg" / "Malvoren Tool" / "Config.ini";
    // A settings file, so that no first-start box waits for a key that nothing can press.
    fs::create_directories(settings.parent_path());
    temp.Write("cfg/Malvoren Tool/Config.ini", "");
    fs::create_directories(temp / "app");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto path = [&temp](const char* name) {
        return QString::fromStdString((temp / name).string());
    };
    env.insert("XDG_CONFIG_HOME", path("cfg"));
    env.insert("XDG_DATA_HOME", path("data"));
    env.insert("MALVOREN_APP_DIR", path("app"));
    env.insert("MALVOREN_OFFLINE", "1");
    env.insert("MALVOREN_ASK_MAXIMISE", "1");
    env.remove("MALVOREN_SCREEN");
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(MALVOREN_EXE), {});
    ASSERT_TRUE(program.waitForStarted());

    // Each window of fixed size says when the compositor has let it have its size back. The
    // start-up notice, untitled, shows the main window's title too: the main window is the one
    // 560 pixels wide.
    std::string said;
    QDeadlineTimer deadline(30000);
    while (said.find("\"Malvoren Tool\" kept its size, 560 x") == std::string::npos &&
           program.state() == QProcess::Running && !deadline.hasExpired()) {
        program.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        said += program.readAllStandardOutput().toStdString();
    }
    EXPECT_NE(said.find("\"Malvoren Tool\" kept its size, 560 x"), std::string::npos) << said;
    ASSERT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();

    // A stop signal closes the window as its close box does: settings written, 128 + 1.
    ::kill(static_cast<pid_t>(program.processId()), SIGHUP);
    ASSERT_TRUE(program.waitForFinished(15000));
    said += program.readAllStandardOutput().toStdString();
    const std::string errors = program.readAllStandardError().toStdString();
    std::printf("the program said:\n%s\nand on stderr:\n%s\n", said.c_str(), errors.c_str());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 129);
    EXPECT_EQ(errors.find("Protocol error"), std::string::npos) << errors;
    // The file was empty before: the close wrote it.
    EXPECT_NE(testsupport::ReadAll(settings).find("[Position]"), std::string::npos);
}

}  // namespace
