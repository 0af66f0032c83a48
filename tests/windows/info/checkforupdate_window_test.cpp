#include "windows/info/checkforupdate_window.h"

#include "app/app.h"
#include "app/ini_read_write.h"
#include "app/job_run.h"
#include "app/language.h"
#include "kit/base/lite_progress_wheel.h"
#include "kit/buttons/ui_button.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "messages/run_once.h"
#include "platform/base/timer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/launcher.h"
#include "platform/widgets/label.h"
#include "support/busy_machine.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "update_server.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHostAddress>
#include <QMouseEvent>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using infotest::Isolated;

using platform::DialogButton;
using testsupport::ClickCentre;

const char kRequest[] = "GET /Malvoren/version.txt HTTP/1.1";
const char kCheckTime[] = "2026-01-15 10:00:00";  // the manual clock's start
const char kEarlierTime[] = "2025-12-01 08:00:00";
const char kNoReply[] = "Unable to contact the webserver.";
const char kUnreadable[] = "Unable to read the webserver's answer.";

class UpdateWindowTest : public testsupport::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        INI_Read_Write::Latest_Version = false;
        INI_Read_Write::UpdateLater = true;
        INI_Read_Write::LastCheck = platform::DateTime{2025, 12, 1, 8, 0, 0};
    }
    CheckForUpdate_Window& Open() {
        window = new CheckForUpdate_Window(updatecheck::LocalVersion{3, 9, 5});
        window->Show();
        return *window;
    }
    /// Presses the button and runs the loop until the check it started has answered.
    void Press() {
        ClickCentre(window->PushButton1());
        EXPECT_TRUE(testsupport::WaitUntil([this] { return Closed() || !window->Checking(); }));
    }
    static std::string LastCheck() {
        return INI_Read_Write::LastCheck ? INI_Read_Write::LastCheck->SQLDateTime() : "none";
    }
    bool Closed() const { return !window || window->IsClosed(); }
    void ExpectMessage(const std::string& text) {
        ASSERT_FALSE(Closed());
        EXPECT_EQ(window->Height(), 99);  // 54 + 25 + 20
        EXPECT_TRUE(window->TextMessage().Visible());
        EXPECT_EQ(window->TextMessage().Text(), text);
        EXPECT_EQ(window->PushButton1().Caption(), "Close");
        EXPECT_TRUE(window->ProgressWheel1().Visible());  // it keeps turning
    }

    ScopedEnv online{"MALVOREN_OFFLINE", std::nullopt};
    platform::ScopedManualTimers timers;
    platform::ScopedRecordingLauncher launcher;
    QPointer<CheckForUpdate_Window> window;
};

TEST_F(UpdateWindowTest, OpensReady) {
    CheckForUpdate_Window& w = Open();
    EXPECT_EQ(w.Title(), "Check for update");  // not the stored "Check for Update"
    EXPECT_EQ(w.Width(), 260);
    EXPECT_EQ(w.Height(), 66);
    EXPECT_EQ(w.PushButton1().Caption(), "Check");
    EXPECT_EQ(w.PushButton1().MyStyle.WidthMode, 0);
    EXPECT_FALSE(w.ProgressWheel1().Visible());
    EXPECT_FALSE(w.TextMessage().Visible());
}

TEST_F(UpdateWindowTest, TitleAndCaptionsGoThroughTheLanguageEvenInEnglish) {
    testsupport::UseLanguage("English", {{"Check for update", "Update?"}, {"Check", "Go"}});
    CheckForUpdate_Window& w = Open();
    EXPECT_EQ(w.Title(), "Update?");
    EXPECT_EQ(w.PushButton1().Caption(), "Go");
}

TEST_F(UpdateWindowTest, UpToDateShowsItsMessageAndASecondPressCloses) {
    infotest::UpdateServer server("3.9.5*http://x/dl*Notes");
    Open();
    Press();
    ExpectMessage("Your version is up-to-date");
    EXPECT_EQ(LastCheck(), kCheckTime);
    EXPECT_FALSE(INI_Read_Write::UpdateLater);  // cleared, though it was set
    EXPECT_TRUE(INI_Read_Write::Latest_Version);
    Press();
    EXPECT_TRUE(Closed());
    EXPECT_EQ(server.requests, std::vector<std::string>{kRequest});  // never a second check
}

TEST_F(UpdateWindowTest, UpToDateMessageIsTheTranslatedMessage41) {
    infotest::UpdateServer server("3.9.5*http://x/dl*Notes");
    Language::SetMessage(41, "Votre version est à jour");
    testsupport::UseLanguage("Français", {{"Close", "Fermer"}});
    Open();
    Press();
    EXPECT_EQ(window->TextMessage().Text(), "Votre version est à jour");
    EXPECT_EQ(window->PushButton1().Caption(), "Fermer");
    Press();
    EXPECT_TRUE(Closed());
}

TEST_F(UpdateWindowTest, EmptyReplyChangesNothing) {
    infotest::UpdateServer server("");
    Open();
    Press();
    ExpectMessage(kNoReply);
    EXPECT_EQ(LastCheck(), kEarlierTime);
    EXPECT_TRUE(INI_Read_Write::UpdateLater);
    EXPECT_FALSE(INI_Read_Write::Latest_Version);
}

// A million nines, as from a wrong server: above the description's cap, so an answer that
// cannot be read (the server did answer), and nothing is laid out; 65,536 nines, at the cap:
// offered, the version shown cut.
TEST_F(UpdateWindowTest, HugeRepliesAreRefusedOrShownCut) {
    {
        infotest::UpdateServer server(std::string(1'000'000, '9'));
        Open();
        Press();
        ExpectMessage(kUnreadable);
        EXPECT_TRUE(dialogs->dialogs.empty());
        EXPECT_EQ(LastCheck(), kEarlierTime);
        window->Close();
    }
    infotest::UpdateServer server(std::string(65'536, '9'));
    dialogs->QueueButton(DialogButton::Alternate);
    Open();
    Press();
    ASSERT_EQ(dialogs->dialogs.size(), 1u);
    EXPECT_EQ(dialogs->dialogs[0].message, "NewVersion" +
                                               Isolated(std::string(40, '9') + "\xE2\x80\xA6") +
                                               " of this application is available for download.");
    EXPECT_TRUE(Closed());
}

TEST_F(UpdateWindowTest, SilentServerTimesOutOnTheTimerDriver) {
    infotest::UpdateServer server("3.10.0*http://x/dl*Notes");
    server.silent = true;
    server.onSilentRequest = [this] { timers->Advance(80'000); };
    Open();
    Press();
    ExpectMessage(kNoReply);
    EXPECT_EQ(LastCheck(), kEarlierTime);
}

// Every check that fails says why in the debug log, and who answered with what, while the
// window shows which of its two messages fits, by one rule over http and https, for a proxy as
// for the server: no answer to the request came (or an empty one), or an answer came that is
// no description to compare (too long, an error page, a status other than 200, a proxy's
// refusal, a packed body). A user name and password in the address or a proxy's never reach
// the log, whatever they hold.
TEST_F(UpdateWindowTest, FailuresSayWhyInTheDebugLog) {
    struct Case {
        const char* name;
        std::function<std::string()> serve;  // sets the server up, gives its address as logged
        const char* message;
        std::string logged;  // what the log line says after the address; "{proxy}": its
                             // address and port
    };
    // Bytes without a reply: the library's code for it, then who sent them (checked below).
    const std::string kNoStatusLine = "curl error ";
    std::string proxyAt;
    std::unique_ptr<infotest::UpdateServer> server;
    std::unique_ptr<ScopedEnv> proxy;
    const auto serving = [&](std::string body, bool silent = false, std::string status = "200 OK",
                             std::string headers = "") {
        server.reset();  // its address goes with it, before the next one is set
        proxy.reset();
        server = std::make_unique<infotest::UpdateServer>(std::move(body));
        server->silent = silent;
        server->status = std::move(status);
        server->headers = std::move(headers);
        if (silent)
            server->onSilentRequest = [this] { timers->Advance(80'000); };
        return server->Address();
    };
    const auto servingRaw = [&](std::string bytes) {
        const std::string address = serving("");
        server->raw = std::move(bytes);
        return address;
    };
    // The address with a user's name and password in it: the log shows it without them.
    const auto withCredentials = [&](const std::string& address) {
        const std::string secret = "http://bob:s3cret@" + address.substr(7);
        ::setenv("MALVOREN_UPDATE_URL", secret.c_str(), 1);
        return address;
    };
    // A proxy that refuses, as a forward proxy (http_proxy, plain http) or to the tunnel
    // request (https_proxy): its 407 is the answer the check reads, either way.
    const auto behindProxy = [&](const char* variable, const std::string& scheme) {
        const std::string proxyAddress = serving("<html>Proxy Authentication Required</html>",
                                                 false, "407 Proxy Authentication Required",
                                                 "Proxy-Authenticate: Basic realm=\"proxy\"\r\n");
        proxy = std::make_unique<ScopedEnv>(variable, proxyAddress);
        proxyAt = proxyAddress.substr(7);
        const std::string address = scheme + "://updates.malvoren.invalid";
        ::setenv("MALVOREN_UPDATE_URL", address.c_str(), 1);
        return address;
    };
    // A proxy for https (a tunnel) that answers the tunnel request with `bytes`.
    const auto behindRawProxy = [&](std::string bytes) {
        const std::string proxyAddress = servingRaw(std::move(bytes));
        proxy = std::make_unique<ScopedEnv>("https_proxy", proxyAddress);
        proxyAt = proxyAddress.substr(7);
        const std::string address = "https://updates.malvoren.invalid";
        ::setenv("MALVOREN_UPDATE_URL", address.c_str(), 1);
        return address;
    };
    const Case cases[] = {
        {"nobody listens",
         [&] {
             server.reset();
             QTcpServer closed;
             EXPECT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
             const std::string address = "http://127.0.0.1:" + std::to_string(closed.serverPort());
             ::setenv("MALVOREN_UPDATE_URL", address.c_str(), 1);
             return address;
         },
         kNoReply, "curl error 7 (Couldn't connect to server)"},
        // The library cannot tell silence from a line begun and never ended: the log says so.
        {"silent", [&] { return serving("3.10.0*http://x/dl*Notes", true); }, kNoReply,
         "no complete reply within 80 seconds (no line of an answer came from the server; the "
         "HTTP library cannot tell whether any byte of one came)"},
        {"empty", [&] { return serving(""); }, kNoReply,
         "the server sent an empty reply (HTTP status 200 from the server)"},
        {"a million nines", [&] { return serving(std::string(1'000'000, '9')); }, kUnreadable,
         "the body passed its cap of 65536 bytes"},
        {"not found", [&] { return serving("<h1>Not Found</h1>", false, "404 Not Found"); },
         kUnreadable,
         "the answer is no update description to compare (HTTP status 404 from the server, 18 "
         "bytes)"},
        {"server error", [&] { return serving("down", false, "500 Internal Server Error"); },
         kUnreadable,
         "the answer is no update description to compare (HTTP status 500 from the server, 4 "
         "bytes)"},
        {"no content", [&] { return serving("", false, "204 No Content"); }, kUnreadable,
         "the answer is no update description to compare (HTTP status 204 from the server, 0 "
         "bytes)"},
        {"not modified", [&] { return serving("", false, "304 Not Modified"); }, kUnreadable,
         "the answer is no update description to compare (HTTP status 304 from the server, 0 "
         "bytes)"},
        {"forward proxy refuses", [&] { return behindProxy("http_proxy", "http"); }, kUnreadable,
         "the answer is no update description to compare (HTTP status 407 from the proxy at "
         "{proxy}, 42 bytes)"},
        {"proxy refuses the tunnel", [&] { return behindProxy("https_proxy", "https"); },
         kUnreadable,
         "curl error 56 (Failure when receiving data from the peer) (the proxy at {proxy} "
         "answered the tunnel request with HTTP status 407)"},
        // The proxy's answer to the tunnel request cannot be read: something answered,
        // unusably, and the log says who. What comes through the tunnel it opened is not TLS:
        // the handshake failed, and no request went through.
        {"proxy garbles its answer to the tunnel request",
         [&] { return behindRawProxy("SOMETHING ELSE\r\n\r\n"); }, kUnreadable,
         "curl error 56 (Failure when receiving data from the peer) (the proxy at {proxy} "
         "answered the tunnel request with no valid HTTP status line)"},
        {"proxy opens its tunnel to something that is not TLS",
         [&] {
             return behindRawProxy(
                 "HTTP/1.1 200 Connection established\r\n\r\n"
                 "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
         },
         kNoReply,
         "curl error 35 (SSL connect error) (the proxy at {proxy} opened its tunnel with HTTP "
         "status 200; no request went through it)"},
        {"password with a slash in a proxy",
         [&] {
             server.reset();
             proxy = std::make_unique<ScopedEnv>("http_proxy", "http://frank:pa/ss@127.0.0.1:9");
             ::setenv("MALVOREN_UPDATE_URL", "http://updates.malvoren.invalid", 1);
             return std::string("http://updates.malvoren.invalid");
         },
         kNoReply,
         "the proxy that http_proxy names cannot be taken apart whole: it holds an \"@\" "
         "outside the user's part (an \"@\", \"/\", \"?\" or \"#\" in a user name or password is "
         "written %40, %2F, %3F or %23); nothing was sent"},
        // Bytes came, though no reply: something answered, unusably.
        {"an old-style reply holding a description",
         [&] { return servingRaw("3.10.0*http://x/dl*Notes"); }, kUnreadable, kNoStatusLine},
        {"something else", [&] { return servingRaw("SOMETHING ELSE\r\n\r\n"); }, kUnreadable,
         kNoStatusLine},
        // Bytes the library drops at the close without a word: it cannot tell them from
        // none, and the log says so, never that the server was silent.
        {"a head with bare carriage returns",
         [&] { return servingRaw("HTTP/1.1 200 OK\rContent-Length: 5\r\r2.0.0"); }, kNoReply,
         "curl error 52 (Server returned nothing (no headers, no data)) (no line of an answer "
         "came from the server; the HTTP library cannot tell whether any byte of one came)"},
        {"a status line begun and cut off", [&] { return servingRaw("HTT"); }, kNoReply,
         "curl error 52 (Server returned nothing (no headers, no data)) (no line of an answer "
         "came from the server; the HTTP library cannot tell whether any byte of one came)"},
        {"packed body",
         [&] {
             return serving(std::string("\x1f\x8b\x08\x00packed", 10), false, "200 OK",
                            "Content-Encoding: gzip\r\n");
         },
         kUnreadable,
         "the answer is no update description to compare (HTTP status 200 from the server, 10 "
         "bytes, packed as gzip, never unpacked)"},
        {"credentials in a failing address",
         [&] {
             server.reset();
             QTcpServer closed;
             EXPECT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
             return withCredentials("http://127.0.0.1:" + std::to_string(closed.serverPort()));
         },
         kNoReply, "curl error 7 (Couldn't connect to server)"},
        {"credentials in an answering address",
         [&] { return withCredentials(serving("<h1>Not Found</h1>", false, "404 Not Found")); },
         kUnreadable,
         "the answer is no update description to compare (HTTP status 404 from the server, 18 "
         "bytes)"},
    };
    testsupport::TempFolder folder;
    ScopedEnv appDir{"MALVOREN_APP_DIR", folder.Path().string()};
    ScopedEnv updateUrl{"MALVOREN_UPDATE_URL", std::nullopt};
    App::Debug = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = c.serve();
        std::filesystem::remove(folder / "Log_2026-1.txt");  // the manual clock's month
        Open();
        Press();
        ExpectMessage(c.message);
        // The date and time of the answer (the silent server's comes 80 s on), then the line.
        const std::string log = testsupport::ReadAll(folder / "Log_2026-1.txt");
        std::string logged = c.logged;
        if (const std::size_t at = logged.find("{proxy}"); at != std::string::npos)
            logged.replace(at, 7, proxyAt);
        const std::string line = " # Update check: " + address + "/Malvoren/version.txt: " + logged;
        EXPECT_EQ(log.substr(0, 11), "2026-01-15 ") << log;
        EXPECT_EQ(log.substr(19, line.size()), line) << log;
        if (c.logged == kNoStatusLine) {
            EXPECT_NE(log.find(" (bytes with no valid HTTP status line from the server)"),
                      std::string::npos)
                << log;
        }
        // The line ends with the library that asked, by its file, version and TLS library;
        // a proxy refused before any request was asked by none.
        const bool refused = c.logged.ends_with("nothing was sent");
        const std::size_t library = log.find("; asked by libcurl.so.4 (libcurl ");
        EXPECT_EQ(library != std::string::npos, !refused) << log;
        if (library != std::string::npos) {
            EXPECT_NE(log.find(", OpenSSL/", library), std::string::npos) << log;
            EXPECT_EQ(log.find('\n'), log.find(")\n", library) + 1) << log;
        }
        EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
        EXPECT_EQ(log.find("bob"), std::string::npos) << log;
        EXPECT_EQ(log.find("frank"), std::string::npos) << log;
        window->Close();
    }
    server.reset();
    proxy.reset();
    App::Debug = false;
}

// A redirection's Location is taken as curl -L takes it (a blank asked for as %20), and a
// failure at its end is logged under the address that failed, not the one first asked.
TEST_F(UpdateWindowTest, FailureAfterARedirectionIsLoggedUnderItsAddress) {
    testsupport::TempFolder folder;
    ScopedEnv appDir{"MALVOREN_APP_DIR", folder.Path().string()};
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }  // nobody listens there any more
    const std::string gone = "http://127.0.0.1:" + std::to_string(port);
    infotest::UpdateServer server("");
    server.raw =
        "HTTP/1.1 302 Found\r\nLocation: " + gone + "/m/up/a b\r\nContent-Length: 0\r\n\r\n";
    App::Debug = true;
    Open();
    Press();
    ExpectMessage(kNoReply);
    App::Debug = false;
    EXPECT_EQ(server.requests, std::vector<std::string>{kRequest});
    const std::string log = testsupport::ReadAll(folder / "Log_2026-1.txt");
    const std::string line =
        " # Update check: " + gone + "/m/up/a%20b: curl error 7 (Couldn't connect to server)";
    EXPECT_EQ(log.substr(19, line.size()), line) << log;
    window->Close();
}

// While the server keeps the request waiting, the window is the user's: a second press asks
// nothing more, and its close box or Escape closes it at once, ending the request with it.
TEST_F(UpdateWindowTest, SilentServerNeverHoldsTheWindow) {
    const std::function<void(CheckForUpdate_Window&)> closers[] = {
        [](CheckForUpdate_Window& w) { w.close(); },  // the close box, as the frame asks
        [](CheckForUpdate_Window& w) { QTest::keyClick(&w.PushButton1(), Qt::Key_Escape); },
        [](CheckForUpdate_Window& w) { QTest::keyClick(&w, Qt::Key_Escape); },
    };
    for (const auto& close : closers) {
        infotest::UpdateServer server("3.10.0*http://x/dl*Notes");
        server.silent = true;
        Open();
        ClickCentre(window->PushButton1());
        EXPECT_TRUE(testsupport::WaitUntil([&] { return server.requests.size() == 1; }));
        EXPECT_TRUE(window->Checking());
        EXPECT_TRUE(window->ProgressWheel1().Visible());
        ClickCentre(window->PushButton1());  // impatient
        close(*window);
        EXPECT_TRUE(Closed());  // at once, not when the server answers
        EXPECT_TRUE(testsupport::WaitUntil([&] { return server.hangUps == 1; }));
        EXPECT_EQ(server.requests, std::vector<std::string>{kRequest});
        EXPECT_EQ(LastCheck(), kEarlierTime);
        EXPECT_TRUE(dialogs->shown.empty());
    }
}

/// Every file under `folder`, each as "path: content", for a search of the lot.
std::string EveryFileIn(const std::filesystem::path& folder) {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            all += entry.path().string() + ": " + testsupport::ReadAll(entry.path()) + "\n";
    }
    return all;
}

// A user's name and password, in the update address or in a proxy variable, go nowhere but
// into the request: not into the debug log, the settings, any other file the program writes,
// its standard streams, the window or a dialog, whatever they hold (long, a blank, "@", "/",
// "#", "?", ":", "%" or quotes). What cannot be taken apart whole is refused before any request,
// named by its setting or variable, so the server (and the name resolver) never sees a piece
// of it; what can is sent. Each row sets one setting ("{server}": the local update server's
// host and port, a forward proxy as well, which answers "up to date") and runs the window's
// check, then the start-up check.
TEST_F(UpdateWindowTest, CredentialsAppearNowhereButInTheRequest) {
    const std::string kLong(300, 'Z');
    const char kUpToDate[] = "Your version is up-to-date";
    struct Case {
        const char* name;
        const char* variable;  // MALVOREN_UPDATE_URL, or a proxy variable
        std::string value;
        const char* updateAddress;  // with a proxy variable; "{server}" for the server itself
        const char* message;        // the window's
        const char* refusedBy;      // the name the log gives a refusal, nullptr when sent
    };
    const char* const kUrl = "MALVOREN_UPDATE_URL";
    const char* const kInvalid = "http://updates.malvoren.invalid";
    const Case cases[] = {
        // clang-format off
        {"LongPasswordWithABlankInTheAddress", kUrl, "http://USRK:PWDQ x" + kLong + "@{server}",
         nullptr, kNoReply, kUrl},
        {"TailAfterASecondAtSignInTheAddress", kUrl, "http://USRK:PWDQ@SECRETTAIL/x@{server}",
         nullptr, kNoReply, kUrl},
        {"SlashInTheUserOfTheAddress", kUrl, "http://USRK/a:PWDQ@{server}", nullptr, kNoReply, kUrl},
        {"HashInThePasswordOfTheAddress", kUrl, "http://USRK:PWDQ#SECRETTAIL@{server}", nullptr,
         kNoReply, kUrl},
        {"QuestionMarkInThePasswordOfTheAddress", kUrl, "http://USRK:PWDQ?SECRETTAIL@{server}",
         nullptr, kNoReply, kUrl},
        {"BlankInTheUserOfTheAddress", kUrl, "http://USRK SECRETTAIL:PWDQ@{server}", nullptr,
         kNoReply, kUrl},
        {"BrokenEscapeInTheAddress", kUrl, "http://USRK:PWDQ%zzSECRETTAIL@{server}", nullptr,
         kNoReply, kUrl},
        {"UnknownSchemeOfTheAddress", kUrl, "xyz://USRK:PWDQ@{server}", nullptr, kNoReply, kUrl},
        {"ColonInThePasswordOfTheAddress", kUrl, "http://USRK:PWDQ:SECRETTAIL@{server}", nullptr,
         kUpToDate, nullptr},
        {"QuotesInThePasswordOfTheAddress", kUrl, "http://USRK:PWDQ'\"SECRETTAIL@{server}", nullptr,
         kUpToDate, nullptr},
        {"EscapedAtSignInThePasswordOfTheAddress", kUrl, "http://USRK:PWDQ%40SECRETTAIL@{server}",
         nullptr, kUpToDate, nullptr},
        {"LongPasswordInTheAddress", kUrl, "http://USRK:PWDQ" + kLong + "@{server}", nullptr,
         kUpToDate, nullptr},
        {"LongPasswordWithABlankInHttpProxy", "http_proxy", "http://USRK:PWDQ x" + kLong + "@{server}",
         kInvalid, kNoReply, "http_proxy"},
        {"UnknownSchemeOfHttpProxy", "http_proxy", "xyz://USRK:PWDQ@{server}", kInvalid, kNoReply,
         "http_proxy"},
        {"TailAfterASecondAtSignInHttpProxy", "http_proxy", "http://USRK:PWDQ@SECRETTAIL/x@{server}",
         kInvalid, kNoReply, "http_proxy"},
        {"SlashInTheUserOfHttpProxy", "http_proxy", "http://USRK/a:PWDQ@{server}", kInvalid,
         kNoReply, "http_proxy"},
        {"HashInThePasswordOfUpperCaseHttpsProxy", "HTTPS_PROXY",
         "http://USRK:PWDQ#SECRETTAIL@{server}", "https://updates.malvoren.invalid", kNoReply,
         "HTTPS_PROXY"},
        {"BlankInUpperCaseAllProxy", "ALL_PROXY", "http://USRK:PWDQ SECRETTAIL@{server}", kInvalid,
         kNoReply, "ALL_PROXY"},
        {"PercentInAllProxy", "all_proxy", "http://USRK:PWDQ%SECRETTAIL@{server}", kInvalid,
         kNoReply, "all_proxy"},
        {"EscapedAtSignInHttpProxy", "http_proxy", "http://USRK:PWDQ%40SECRETTAIL@{server}",
         kInvalid, kUpToDate, nullptr},
        {"NoSchemeInHttpProxy", "http_proxy", "USRK:PWDQ'SECRETTAIL@{server}", kInvalid, kUpToDate,
         nullptr},
        // The tunnel opens at the local server, which goes on in plain HTTP where TLS should
        // come: the handshake fails, and no request goes through.
        {"QuotesInHttpsProxy", "https_proxy", "http://USRK:PWDQ\"SECRETTAIL@{server}",
         "https://updates.malvoren.invalid", kNoReply, nullptr},
        // Never read by curl, so never refused, and never written either.
        {"UpperCaseHttpProxyIsNotRead", "HTTP_PROXY", "http://USRK:PWDQ@SECRETTAIL/x@{server}",
         "{server}", kUpToDate, nullptr},
        {"NoProxyWithAnAtSign", "no_proxy", "USRK:PWDQ@SECRETTAIL", "{server}", kUpToDate, nullptr},
        // clang-format on
    };
    const char* const kSecrets[] = {"USRK", "PWDQ", "SECRETTAIL", "ZZZZZZZZ"};
    ScopedEnv updateUrl{"MALVOREN_UPDATE_URL", std::nullopt};
    App::Debug = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder folder;
        ScopedEnv appDir{"MALVOREN_APP_DIR", (folder / "app")};
        ScopedEnv config{"XDG_CONFIG_HOME", (folder / "config")};
        ScopedEnv data{"XDG_DATA_HOME", (folder / "data")};
        std::filesystem::create_directories(folder / "app");
        dialogs->shown.clear();
        infotest::UpdateServer server("3.9.5*http://x/dl*Notes");
        const std::string at = server.Address().substr(7);  // "127.0.0.1:port"
        const auto withServer = [&](std::string text) {
            for (std::size_t i = text.find("{server}"); i != std::string::npos;
                 i = text.find("{server}"))
                text.replace(i, 8, at);
            return text;
        };
        std::optional<ScopedEnv> setting;
        if (c.updateAddress) {
            const std::string address =
                std::string(c.updateAddress) == "{server}" ? server.Address() : c.updateAddress;
            ::setenv("MALVOREN_UPDATE_URL", address.c_str(), 1);
        }
        setting.emplace(c.variable, withServer(c.value));
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        Open();
        Press();
        const std::string shown = window->TextMessage().Text();
        window->Close();
        bool over = false;
        updatecheck::Check(nullptr, updatecheck::LocalVersion{3, 9, 5}, [&] { over = true; });
        EXPECT_TRUE(testsupport::WaitUntil([&] { return over; }));
        INI_Read_Write::WriteConfig({}, {});
        const std::string printed =
            ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown, c.message);
        const std::string files = EveryFileIn(folder.Path());
        const std::string log = testsupport::ReadAll(folder / "app" / "Log_2026-1.txt");
        if (c.refusedBy) {
            // Nothing asked, and the log names what was refused: twice, once for each check.
            EXPECT_TRUE(server.requests.empty());
            const std::string named = std::string(c.refusedBy) == kUrl
                                          ? "(the address MALVOREN_UPDATE_URL sets)"
                                          : "the proxy that " + std::string(c.refusedBy) + " names";
            EXPECT_NE(log.find(named), std::string::npos) << log;
        } else {
            EXPECT_EQ(server.requests.size(), 2u);
        }
        EXPECT_NE(files.find("Config.ini"), std::string::npos);  // the settings were written
        for (const char* secret : kSecrets) {
            EXPECT_EQ(files.find(secret), std::string::npos) << secret << " in\n" << files;
            EXPECT_EQ(printed.find(secret), std::string::npos) << secret << " in\n" << printed;
            EXPECT_EQ(shown.find(secret), std::string::npos);
            for (const std::string& text : dialogs->shown)
                EXPECT_EQ(text.find(secret), std::string::npos) << text;
        }
        ::unsetenv("MALVOREN_UPDATE_URL");
    }
    App::Debug = false;
}

/// A main window that records the keys it is given.
class KeyRecordingWindow : public platform::Window {
public:
    std::vector<std::string> keys;

protected:
    bool Event_KeyDown(const std::string& key) override {
        keys.push_back(key);
        return true;
    }
};

// The start-up check runs beside the open main window: with the update server silent, the
// main window takes keys as they come, and a check window opened meanwhile closes on Escape
// at once; the start-up check then ends quietly at its time-out.
TEST_F(UpdateWindowTest, StartupCheckAndCheckWindowLeaveTheMainWindowLive) {
    infotest::UpdateServer server("3.10.0*http://x/dl*Notes");
    server.silent = true;
    QPointer<KeyRecordingWindow> main = new KeyRecordingWindow;
    main->Show();
    bool startupOver = false;
    updatecheck::Check(main, updatecheck::LocalVersion{3, 9, 5}, [&] { startupOver = true; });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.requests.size() == 1; }));
    QTest::keyClick(main, Qt::Key_A);
    QTest::keyClick(main, Qt::Key_B);
    EXPECT_EQ(main->keys, (std::vector<std::string>{"a", "b"}));  // handled, not queued

    Open();
    ClickCentre(window->PushButton1());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.requests.size() == 2; }));
    QTest::keyClick(&window->PushButton1(), Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.hangUps == 1; }));
    QTest::keyClick(main, Qt::Key_C);
    EXPECT_EQ(main->keys.back(), "c");

    EXPECT_FALSE(startupOver);
    timers->Advance(80'000);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return startupOver; }));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(LastCheck(), kEarlierTime);
    main->Close();
}

// The main window's going ends its pending start-up check, whose end never comes.
TEST_F(UpdateWindowTest, ClosingTheMainWindowEndsItsStartupCheck) {
    infotest::UpdateServer server("3.10.0*http://x/dl*Notes");
    server.silent = true;
    QPointer<KeyRecordingWindow> main = new KeyRecordingWindow;
    main->Show();
    bool startupOver = false;
    updatecheck::Check(main, updatecheck::LocalVersion{3, 9, 5}, [&] { startupOver = true; });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.requests.size() == 1; }));
    main->Close();
    // The window goes once the loop is back, as the program's main loop takes it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!main);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.hangUps == 1; }));
    timers->Advance(80'000);
    QCoreApplication::processEvents();
    EXPECT_FALSE(startupOver);
    EXPECT_TRUE(dialogs->shown.empty());
}

// The server was reached: its answer, not the connection, is at fault, and the window stays
// usable instead of reporting an unhandled failure.
TEST_F(UpdateWindowTest, VersionTooShortToCompareSaysTheAnswerCouldNotBeRead) {
    struct Case {
        const char* reply;
        updatecheck::LocalVersion local;
    };
    // The major numbers are equal, so the comparison needs the minor that the field lacks.
    for (const Case& c :
         {Case{"3*http://x/dl*Notes", {3, 9, 5}}, Case{"0*http://x*notes", {0, 1, 0}}}) {
        infotest::UpdateServer server(c.reply);
        INI_Read_Write::LastCheck = platform::DateTime{2025, 12, 1, 8, 0, 0};
        window = new CheckForUpdate_Window(c.local);
        window->Show();
        Press();
        ExpectMessage(kUnreadable);
        EXPECT_TRUE(dialogs->dialogs.empty()) << c.reply;  // no report with "Quit", "Continue"
        EXPECT_EQ(LastCheck(), kCheckTime) << c.reply;     // taken before the comparison
        Press();
        EXPECT_TRUE(Closed()) << c.reply;
    }
}

TEST_F(UpdateWindowTest, NoNetworkOnPressShowsMessage51AndStaysReady) {
    ScopedEnv offline("MALVOREN_OFFLINE", "1");
    infotest::UpdateServer server("3.10.0*http://x/dl*Notes");
    Open();
    Press();
    EXPECT_EQ(dialogs->shown,
              std::vector<std::string>{"You aren't actually connected on Internet. Please get a "
                                       "connection and try again."});
    EXPECT_TRUE(server.requests.empty());
    EXPECT_FALSE(Closed());
    EXPECT_EQ(window->Height(), 66);
    EXPECT_EQ(window->PushButton1().Caption(), "Check");
    EXPECT_FALSE(window->ProgressWheel1().Visible());
}

TEST_F(UpdateWindowTest, LaterClosesTheWindowAndSetsLater) {
    infotest::UpdateServer server("3.10.0*http://x/dl*Notes");
    INI_Read_Write::UpdateLater = false;
    dialogs->QueueButton(DialogButton::Alternate);
    Open();
    Press();
    ASSERT_EQ(dialogs->dialogs.size(), 1u);
    EXPECT_EQ(dialogs->dialogs[0].message, "NewVersion" + Isolated("3.10.0") +
                                               " of this application is available for download.");
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(INI_Read_Write::UpdateLater);
    EXPECT_FALSE(INI_Read_Write::Latest_Version);
    EXPECT_EQ(LastCheck(), kCheckTime);
    EXPECT_TRUE(launcher->requests.empty());
}

TEST_F(UpdateWindowTest, DownloadOpensTheAddressAndClosesTheWindow) {
    infotest::UpdateServer server("3.10.0*https://example.org/dl*Notes");
    dialogs->QueueButton(DialogButton::Action);
    Open();
    Press();
    EXPECT_EQ(launcher->requests, std::vector<std::string>{"url:https://example.org/dl"});
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(INI_Read_Write::UpdateLater);
}

// "Download" on an offer whose address cannot be opened says why, and the window still closes
// as after any answer.
TEST_F(UpdateWindowTest, DownloadWithoutAWebAddressSaysWhy) {
    struct Case {
        const char* reply;
        std::string said;
    };
    const Case cases[] = {
        {"3.10.0**Notes", "The update server gave no address to download the new version from."},
        {"3.10.0*file:///etc/passwd*Notes",
         "The update server's download address is not a web address, so it was not opened:\n" +
             Isolated("file:///etc/passwd")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        dialogs->shown.clear();
        dialogs->dialogs.clear();
        infotest::UpdateServer server(c.reply);
        dialogs->QueueButton(DialogButton::Action);
        Open();
        Press();
        ASSERT_EQ(dialogs->dialogs.size(), 1u);
        EXPECT_EQ(dialogs->shown, (std::vector<std::string>{dialogs->dialogs[0].message, c.said}));
        EXPECT_TRUE(Closed());
        EXPECT_FALSE(INI_Read_Write::UpdateLater);
    }
}

TEST_F(UpdateWindowTest, MarkerOffersAnyVersionAndKeepsTheLastCheck) {
    infotest::UpdateServer server("1.0*http://x/dl*DOWNGRADE to the stable one");
    dialogs->QueueButton(DialogButton::Alternate);
    Open();
    Press();
    ASSERT_EQ(dialogs->dialogs.size(), 1u);
    EXPECT_EQ(dialogs->dialogs[0].explanation,
              "This new version may include new features or bug fixes.\n\n" +
                  Isolated("DOWNGRADE to the stable one"));
    EXPECT_EQ(LastCheck(), kEarlierTime);
    EXPECT_TRUE(Closed());
}

}  // namespace
