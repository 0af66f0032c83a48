// The real program under an X server, started with each outcome of the start-up update check
// against a local update server, then asked to close by its main window's close box, as a
// window manager asks: a close request after the check must end the program with status 0
// and the settings written, however many requests come in a row.
#include "main/x_driver.h"
#include "support/busy_machine.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QProcess>

#ifdef MALVOREN_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;

// An update server on 127.0.0.1 in a thread of its own, so that it answers while the test
// waits for windows: each request gets `body` (status 200), or, with no body, the
// connection closed without an answer.
class UpdateServer {
public:
    explicit UpdateServer(std::optional<std::string> body, int delayMs = 0)
        : m_body(std::move(body))
        , m_delayMs(delayMs) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(m_listen, 8) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ADD_FAILURE() << "no local server: " << std::strerror(errno);
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~UpdateServer() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int Requests() const { return m_requests; }

private:
    void Serve() {
        while (!m_stop) {
            pollfd waiting{m_listen, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0)
                continue;
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string request;
            char buffer[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd readable{client, POLLIN, 0};
                if (::poll(&readable, 1, 2000) <= 0)
                    break;
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            ++m_requests;
            std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
            if (m_body) {
                const std::string reply =
                    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                    "Content-Length: " +
                    std::to_string(m_body->size()) + "\r\nConnection: close\r\n\r\n" + *m_body;
                std::size_t sent = 0;
                while (sent < reply.size()) {
                    const ssize_t n = ::write(client, reply.data() + sent, reply.size() - sent);
                    if (n <= 0)
                        break;
                    sent += static_cast<std::size_t>(n);
                }
            }
            ::close(client);
        }
    }

    std::optional<std::string> m_body;
    int m_delayMs = 0;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

// How each start-up check comes out, and what the settings file says afterwards.
struct Outcome {
    const char* name;
    bool offline;
    std::optional<std::string> reply;  // none: the server hangs up without an answer
    bool dialog;                       // the update dialog comes, and Escape answers it
    const char* latestVersion;
    const char* later;
    bool checkRecorded;  // LastUpdate moved from 2000-01-01 to today
};
const Outcome kOutcomes[] = {
    // clang-format off
    {"up to date",           false, "0.0.0*http://127.0.0.1/dl*Notes",   false, "1", "0", true},
    {"offered, Escape",      false, "999.0.0*http://127.0.0.1/dl*Notes", true,  "0", "1", true},
    {"no answer",            false, std::nullopt,                        false, "1", "0", false},
    {"unreadable answer",    false, "<html>error</html>",                false, "1", "0", false},
    {"offline",              true,  std::nullopt,                        false, "0", "0", false},
    // clang-format on
};

// Runs of each outcome. One close request must do: the program is given this long to end
// after it (it takes a tenth of a second or so; the bound only tells an ignored request from a
// slow machine), and only then is it asked again, at most this many times, so that a run that
// failed still ends and its settings can be looked at.
constexpr int kRuns = 4;
constexpr int kEndAfterCloseMs = testsupport::kBusyMachineWaitMs;
constexpr int kMoreCloseRequests = 5;

std::string Setting(const std::string& config, const std::string& key) {
    const auto at = config.find("\n" + key + "=");
    if (at == std::string::npos)
        return "(missing)";
    const auto begin = at + key.size() + 2;
    return config.substr(begin, config.find('\n', begin) - begin);
}

TEST(CloseAfterCheckSmoke, EveryOutcomeOfTheStartupCheckLetsTheCloseBoxQuit) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
#ifndef MALVOREN_HAVE_XCB
    GTEST_SKIP() << "no xcb headers: the close box cannot be pressed";
#endif
    int requestsNeeded = 0;
    int requestsAtMost = 0;
    int closedDuringCheck = 0;
    for (const Outcome& outcome : kOutcomes) {
        for (int run = 1; run <= kRuns; ++run) {
            SCOPED_TRACE(std::string(outcome.name) + ", run " + std::to_string(run));
            testsupport::TempFolder temp;
            // A check is due: the last one was long ago, and checks are on.
            fs::create_directories(temp / "cfg" / "Malvoren Tool");
            std::ofstream(temp / "cfg" / "Malvoren Tool" / "Config.ini")
                << "[Version]\nLang=English\nLatest_Version=0\nAutoUpdate=1\n"
                   "LastUpdate=2000-01-01\nLater=0\n";
            UpdateServer server(outcome.reply);
            // Any value but "1" lets the program go online.
            Program program(temp.Path(), {{"MALVOREN_UPDATE_URL", server.Address()},
                                          {"MALVOREN_OFFLINE", outcome.offline ? "1" : "0"}});
            ASSERT_TRUE(program.WaitForStarted());

            if (outcome.dialog) {
                // The update dialog holds up the opening; Escape answers "Later".
                // Neither the main window (560 wide) nor the notice (367), both of which the
                // dialog holds up; the dialog is titled as the tool too.
                const std::optional<XWindow> dialog = WaitForWindowWhere([](const XWindow& w) {
                    return w.width > 0 && w.width != 560 && w.width != 367 && w.width < 1280;
                });
                ASSERT_TRUE(dialog) << "no update dialog";
                if (run == 1)
                    Shot("close_after_check_", "offered_dialog");
                // The offer comes unasked and takes no key until the user turns to it: here
                // the keyboard given to it through the desktop, with no click inside it, over
                // the start-up notice that had the keyboard; then Escape is "Later".
                Xdo({"windowfocus", QString::fromStdString(dialog->id)});
                ASSERT_TRUE(WaitForFocus(dialog->id)) << "the update dialog never took the keys";
                Keys({"Escape"});
            }
            const auto main = WaitForWindow("Malvoren Tool", 560);
            ASSERT_TRUE(main) << "no main window";
            // Offline, nothing is asked; else one request (Qt asks again, once, when a
            // server hangs up without an answer). The window may show before the request goes
            // out: the close comes once it has, as a close during the check.
            if (outcome.offline)
                EXPECT_EQ(server.Requests(), 0);
            else
                EXPECT_TRUE(testsupport::WaitUntil([&server] { return server.Requests() >= 1; }))
                    << "the check asked nothing";

            // The close box, once: the window is shown and idle by now.
            ASSERT_TRUE(CloseBox(main->id)) << "the main window takes no close request";
            int sent = 1;
            program.Process().waitForFinished(kEndAfterCloseMs);
            EXPECT_EQ(program.Process().state(), QProcess::NotRunning)
                << "the first close request was ignored";
            while (sent <= kMoreCloseRequests &&
                   program.Process().state() != QProcess::NotRunning) {
                CloseBox(main->id);
                ++sent;
                program.Process().waitForFinished(kEndAfterCloseMs);
            }
            ASSERT_EQ(program.Process().state(), QProcess::NotRunning)
                << sent << " close requests did not end the program";
            EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program.Process().exitCode(), 0);
            requestsNeeded += sent;
            requestsAtMost = std::max(requestsAtMost, sent);

            // The settings were written on the way out, with what the check found; or, where
            // no dialog comes, the close may have come before the check's answer (the server
            // has the request, the program not yet its reply or hang-up): the check is then
            // dropped whole, and the settings are those it started with.
            const std::string config =
                testsupport::ReadAll(temp / "cfg" / "Malvoren Tool" / "Config.ini");
            const bool recorded = Setting(config, "LastUpdate") != "2000-01-01";
            const bool asStarted = !recorded && Setting(config, "Latest_Version") == "0" &&
                                   Setting(config, "Later") == "0";
            if (!outcome.dialog && !outcome.offline && asStarted) {
                ++closedDuringCheck;
                continue;
            }
            EXPECT_EQ(Setting(config, "Latest_Version"), outcome.latestVersion) << config;
            EXPECT_EQ(Setting(config, "Later"), outcome.later) << config;
            EXPECT_EQ(recorded, outcome.checkRecorded) << config;
        }
    }
    std::cout << "[ note ] " << requestsNeeded << " close requests for "
              << std::size(kOutcomes) * kRuns << " runs, at most " << requestsAtMost
              << " in one run; " << closedDuringCheck << " closes came before the check's answer\n";
}

// The check on demand, from the "?" menu: its window's "Check" asks the server, the answer
// turns the button into "Close", which closes the window; then one close request on the main
// window ends the program, each time.
TEST(CloseAfterCheckSmoke, CloseBoxQuitsAfterTheCheckWindowWasClosedWithItsButton) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
#ifndef MALVOREN_HAVE_XCB
    GTEST_SKIP() << "no xcb headers: the close box cannot be pressed";
#endif
    for (int run = 1; run <= kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        testsupport::TempFolder temp;
        fs::create_directories(temp / "cfg" / "Malvoren Tool");
        // No check at the start: checks are off.
        std::ofstream(temp / "cfg" / "Malvoren Tool" / "Config.ini")
            << "[Version]\nLang=English\nLatest_Version=0\nAutoUpdate=0\nLater=0\n";
        UpdateServer server("0.0.0*http://127.0.0.1/dl*Notes");
        Program program(temp.Path(),
                        {{"MALVOREN_UPDATE_URL", server.Address()}, {"MALVOREN_OFFLINE", "0"}});
        ASSERT_TRUE(program.WaitForStarted());
        const auto main = WaitForWindow("Malvoren Tool", 560);
        ASSERT_TRUE(main) << "no main window";
        // The menu, once the window answers clicks: its pop-up shown, then its item.
        std::optional<XWindow> check;
        for (int attempt = 0; attempt < 3 && !check; ++attempt) {
            const std::set<std::string> shown = Ids();
            ClickIn(*main, 103, 9);  // the "?" menu's title
            const auto menu =
                WaitForWindowWhere([&shown](const XWindow& w) { return !shown.count(w.id); });
            if (!menu)
                continue;
            ClickIn(*main, 170, 52);  // its "Check for Update"
            check = WaitForWindow("Check for update");
        }
        if (!check) {
            Shot("close_after_check_", "no_check_window");
            for (const XWindow& w : VisibleWindows())
                std::cout << "[ note ] shown: " << w.id << " \"" << w.name << "\" " << w.width
                          << "\n";
        }
        ASSERT_TRUE(check) << "no Check window";
        ClickIn(*check, 130, 30);  // "Check"
        // The answer shows under the button, which the window grows to hold, and makes the
        // button "Close".
        const std::optional<XWindow> answered = WaitForWindowWhere(
            [&check](const XWindow& w) { return w.id == check->id && w.height > check->height; });
        ASSERT_TRUE(answered) << "the check gave no answer";
        EXPECT_EQ(server.Requests(), 1);
        if (run == 1)
            Shot("close_after_check_", "check_window_answered");
        ClickIn(*answered, 130, 30);  // "Close"
        ASSERT_TRUE(WaitUntilGone(answered->id)) << "the Check window stayed";

        ASSERT_TRUE(CloseBox(main->id)) << "the main window takes no close request";
        program.Process().waitForFinished(kEndAfterCloseMs);
        EXPECT_EQ(program.Process().state(), QProcess::NotRunning)
            << "the first close request was ignored";
        for (int more = 0;
             more < kMoreCloseRequests && program.Process().state() != QProcess::NotRunning;
             ++more) {
            CloseBox(main->id);
            program.Process().waitForFinished(kEndAfterCloseMs);
        }
        ASSERT_EQ(program.Process().state(), QProcess::NotRunning);
        EXPECT_EQ(program.Process().exitCode(), 0);
    }
}

// A close request made while the check waits for its answer (here on the start-up notice,
// the one window shown then) is held back until the answer has come, then served at once:
// not only when some later event reaches the program.
TEST(CloseAfterCheckSmoke, CloseRequestMadeDuringTheCheckIsServedWhenTheAnswerComes) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
#ifndef MALVOREN_HAVE_XCB
    GTEST_SKIP() << "no xcb headers: the close box cannot be pressed";
#endif
    testsupport::TempFolder temp;
    fs::create_directories(temp / "cfg" / "Malvoren Tool");
    std::ofstream(temp / "cfg" / "Malvoren Tool" / "Config.ini")
        << "[Version]\nLang=English\nLatest_Version=0\nAutoUpdate=1\n"
           "LastUpdate=2000-01-01\nLater=0\n";
    UpdateServer server("0.0.0*http://127.0.0.1/dl*Notes", 2000);
    Program program(temp.Path(),
                    {{"MALVOREN_UPDATE_URL", server.Address()}, {"MALVOREN_OFFLINE", "0"}});
    ASSERT_TRUE(program.WaitForStarted());
    const auto notice = WaitForWindow("", 367);
    ASSERT_TRUE(notice) << "no start-up notice";
    ASSERT_TRUE(CloseBox(notice->id));
    const auto main = WaitForWindow("Malvoren Tool", 560);
    ASSERT_TRUE(main) << "no main window";
    // Nothing else reaches the program from here on: the notice must go by itself.
    EXPECT_TRUE(WaitUntilGone(notice->id)) << "the close request made during the check waits";
    ASSERT_TRUE(CloseBox(main->id));
    EXPECT_TRUE(program.Process().waitForFinished(testsupport::kBusyMachineWaitMs));
}

// The start-up offer comes while the user types into the main window: it is modal within the
// main window, transient for it, and takes the keyboard; a click on the main window leaves it
// above, and keys then reach neither the main window's field nor "Download". Escape answers
// "Later", and the keyboard is back in the main window, whose field takes the next keys. A
// close of the main window then ends the program with the answer recorded.
TEST(CloseAfterCheckSmoke, TheStartupOfferIsModalWithinTheMainWindow) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
#ifndef MALVOREN_HAVE_XCB
    GTEST_SKIP() << "no xcb headers: the close box cannot be pressed";
#endif
    testsupport::TempFolder temp;
    fs::create_directories(temp / "cfg" / "Malvoren Tool");
    std::ofstream(temp / "cfg" / "Malvoren Tool" / "Config.ini")
        << "[Version]\nLang=English\nLatest_Version=0\nAutoUpdate=1\n"
           "LastUpdate=2000-01-01\nLater=0\n";
    // The answer comes a while after the window opened, as from a slow server.
    UpdateServer server("999.0.0*http://127.0.0.1/dl*Notes", 2500);
    Program program(temp.Path(),
                    {{"MALVOREN_UPDATE_URL", server.Address()}, {"MALVOREN_OFFLINE", "0"}});
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = WaitForWindow("Malvoren Tool", 560);
    ASSERT_TRUE(main) << "no main window";
    // The start-up notice stands centred over the main window, over the width field: the user
    // drags it aside first, and it stays unanswered.
    const auto notice = WaitForWindow("", 367);
    ASSERT_TRUE(notice) << "no start-up notice";
    Xdo({"windowmove", QString::fromStdString(notice->id), "0", "0"});
    ASSERT_TRUE(WaitForWindowWhere([&notice](const XWindow& w) {
        return w.id == notice->id && w.x == 0 && w.y == 0;
    })) << "the notice was not moved aside";
    const MainWindowAt window{*main};
    window.Click(159, 299);  // the width field on the Files page, which the click activates
    ASSERT_TRUE(WaitForFocus(main->id)) << "the main window never took the keys";
    Keys({"ctrl+a"});
    Type("12");
    // The offer: neither the main window (560 wide) nor the notice (367).
    const std::optional<XWindow> offer = WaitForWindowWhere([](const XWindow& w) {
        return w.width > 0 && w.width != 560 && w.width != 367 && w.width < 1280;
    });
    ASSERT_TRUE(offer) << "no update offer";
    ExpectCentredOver(*offer, *main, "the update offer");
    EXPECT_EQ(TransientFor(offer->id), main->id) << "the offer belongs to no window";
    ASSERT_TRUE(WaitForFocus(offer->id)) << "the offer never took the keyboard";
    // A click on the blocked main window: the offer stays above it, with the keyboard.
    window.Click(159, 299);
    PointerAway();
    ASSERT_TRUE(WaitForFocus(offer->id)) << "the click took the keyboard from the offer";
    EXPECT_TRUE(IsAbove(offer->id, main->id)) << "the click raised the main window over the offer";
    Shot("close_after_check_", "offer_over_main");
    // Keys that reach the blocked main window would land in the field: the offer drops them.
    Type("55");
    Keys({"Escape"});
    ASSERT_TRUE(WaitUntilGone(offer->id)) << "Escape did not answer the offer";
    ASSERT_TRUE(WaitForFocus(main->id)) << "the keyboard did not come back to the main window";
    // The field has the focus again, its text selected as at every return to it.
    Keys({"End"});
    Type("80");

    ASSERT_TRUE(CloseBox(main->id)) << "the main window takes no close request";
    ASSERT_TRUE(program.Process().waitForFinished(kEndAfterCloseMs));
    EXPECT_EQ(program.Process().exitCode(), 0);
    const std::string config = testsupport::ReadAll(temp / "cfg" / "Malvoren Tool" / "Config.ini");
    // "12" typed before the offer, "80" after it; "55" went to the offer.
    EXPECT_EQ(Setting(config, "OutputW"), "1280") << config;
    // "Later": the check's time and the answer are recorded.
    EXPECT_NE(Setting(config, "LastUpdate"), "2000-01-01") << config;
    EXPECT_EQ(Setting(config, "Later"), "1") << config;
}

// The start-up offer is modal within the main window alone: the start-up notice beside it, a
// window of its own over the main window, stays usable while the offer waits. A click on the
// notice's "Do not show this message again" ticks it and gives the notice the keyboard, which
// the offer does not take back; Shift+Tab and Return then press its "Ok". The offer, still up,
// has the keyboard again, and Escape answers it.
TEST(CloseAfterCheckSmoke, TheStartupOfferLeavesTheNoticeBesideItUsable) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
#ifndef MALVOREN_HAVE_XCB
    GTEST_SKIP() << "no xcb headers: the close box cannot be pressed";
#endif
    testsupport::TempFolder temp;
    fs::create_directories(temp / "cfg" / "Malvoren Tool");
    std::ofstream(temp / "cfg" / "Malvoren Tool" / "Config.ini")
        << "[Version]\nLang=English\nLatest_Version=0\nAutoUpdate=1\n"
           "LastUpdate=2000-01-01\nLater=0\n";
    // The answer comes a while after the window opened: the notice is there first.
    UpdateServer server("999.0.0*http://127.0.0.1/dl*Notes", 2500);
    Program program(temp.Path(),
                    {{"MALVOREN_UPDATE_URL", server.Address()}, {"MALVOREN_OFFLINE", "0"}});
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = WaitForWindow("Malvoren Tool", 560);
    ASSERT_TRUE(main) << "no main window";
    const auto notice = WaitForWindow("", 367);
    ASSERT_TRUE(notice) << "no start-up notice";
    // The user drags the notice aside, where the offer, centred over the main window, leaves it
    // whole.
    Xdo({"windowmove", QString::fromStdString(notice->id), "0", "0"});
    const auto aside = WaitForWindowWhere(
        [&notice](const XWindow& w) { return w.id == notice->id && w.x == 0 && w.y == 0; });
    ASSERT_TRUE(aside) << "the notice was not moved aside";
    const std::optional<XWindow> offer = WaitForWindowWhere([](const XWindow& w) {
        return w.width > 0 && w.width != 560 && w.width != 367 && w.width < 1280;
    });
    ASSERT_TRUE(offer) << "no update offer";
    ASSERT_TRUE(WaitForFocus(offer->id)) << "the offer never took the keyboard";

    // "Do not show this message again", at the notice's lower left (20, 81, 235 x 29 of its
    // first 130 rows, which grow with the text: 35 above its bottom).
    ClickIn(*aside, 40, aside->height - 35);
    PointerAway();
    ASSERT_TRUE(WaitForFocus(notice->id)) << "the click gave the notice no keyboard";
    Shot("close_after_check_", "notice_beside_offer");
    // From the box back to "Ok", the first stop, which Return presses.
    Keys({"shift+Tab", "Return"});
    ASSERT_TRUE(WaitUntilGone(notice->id)) << "the notice's Ok took no key";
    EXPECT_TRUE(WaitForFocus(offer->id)) << "the offer did not get the keyboard back";
    EXPECT_TRUE(IsAbove(offer->id, main->id)) << "the offer went under the main window";
    Keys({"Escape"});
    ASSERT_TRUE(WaitUntilGone(offer->id)) << "Escape did not answer the offer";
    EXPECT_TRUE(WaitForFocus(main->id)) << "the keyboard did not come back to the main window";

    ASSERT_TRUE(CloseBox(main->id)) << "the main window takes no close request";
    ASSERT_TRUE(program.Process().waitForFinished(kEndAfterCloseMs));
    EXPECT_EQ(program.Process().exitCode(), 0);
    const std::string config = testsupport::ReadAll(temp / "cfg" / "Malvoren Tool" / "Config.ini");
    // The tick of the click: the notice's message id joins the list after the first field (the
    // switch for every message window).
    const std::string runOnce = Setting(config, "RunOnce");
    EXPECT_EQ(std::count(runOnce.begin(), runOnce.end(), '*'), 2) << config;
    EXPECT_EQ(Setting(config, "Later"), "1") << config;
}

}  // namespace
