#include "windows/info/update_check.h"

#include "app/ini_read_write.h"
#include "app/language.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "messages/run_once.h"
#include "platform/base/timer.h"
#include "platform/network/http_socket.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/launcher.h"
#include "support/busy_machine.h"
#include "support/scoped_env.h"
#include "update_server.h"
#include "windows/support/window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using infotest::Isolated;

using platform::DialogButton;

const char kRequest[] = "GET /Malvoren/version.txt HTTP/1.1";
// The manual clock starts at 2026-01-15 10:00:00.
const char kCheckTime[] = "2026-01-15 10:00:00";
const char kEarlierTime[] = "2025-12-01 08:00:00";
const updatecheck::LocalVersion kLocal{3, 9, 5};

class StartupCheckTest : public testsupport::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        INI_Read_Write::Latest_Version = false;
        INI_Read_Write::UpdateLater = false;
        INI_Read_Write::LastCheck = platform::DateTime{2025, 12, 1, 8, 0, 0};
    }
    static std::string LastCheck() {
        return INI_Read_Write::LastCheck ? INI_Read_Write::LastCheck->SQLDateTime() : "none";
    }
    /// Starts the check and runs the loop until it is over.
    static void RunCheck(const updatecheck::LocalVersion& local = kLocal) {
        bool over = false;
        updatecheck::Check(nullptr, local, [&] { over = true; });
        EXPECT_TRUE(testsupport::WaitUntil([&] { return over; }));
    }

    ScopedEnv online{"MALVOREN_OFFLINE", std::nullopt};
    platform::ScopedManualTimers timers;
    platform::ScopedRecordingLauncher launcher;
};

// The one rule for what a failed check means for the user, whoever answered and over which
// scheme, is "did any byte come back?": no byte of an answer is known to have come (or the
// answer was a success with nothing in it), or bytes came, the server's or a proxy's in its
// place, that give no description. An end from which the HTTP library cannot tell whether
// anything came is no byte known.
struct ReplyMeaningCase {
    const char* name;
    platform::HttpFailure failure;
    int status;
    int proxyStatus;
    const char* body;
    std::optional<updatecheck::NoDescription> meaning;
    bool answered = true;        // whether bytes of an answer to the request came
    bool garbledTunnel = false;  // whether the proxy's answer to the tunnel request had no
                                 // valid status line
    bool undecided = false;      // whether the library cannot tell if anything came
};
using updatecheck::NoDescription;
const ReplyMeaningCase kReplyMeaningCases[] = {
    // clang-format off
    {"Description",                    platform::HttpFailure::None,        200, 0,   "3.9.5*x", std::nullopt},
    {"TunnelledDescription",           platform::HttpFailure::None,        200, 200, "3.9.5*x", std::nullopt},
    {"NoConnection",                   platform::HttpFailure::Network,     0,   0,   "", NoDescription::NoContact, false},
    {"SilenceBeforeTheFirstByte",      platform::HttpFailure::TimedOut,    0,   0,   "", NoDescription::NoContact, false},
    {"SilenceAfterTheTunnelOpened",    platform::HttpFailure::TimedOut,    0,   200, "", NoDescription::NoContact, false},
    {"CertificateRefusedInTheTunnel",  platform::HttpFailure::Network,     0,   200, "", NoDescription::NoContact, false},
    {"TunnelRefused",                  platform::HttpFailure::Network,     0,   407, "", NoDescription::NotFound, false},
    {"ForwardProxyRefused",            platform::HttpFailure::None,        407, 0,   "denied", NoDescription::NotFound},
    // Something answered where the tunnel request waited, unreadably: a proxy's answer with no
    // valid status line.
    {"GarbledAnswerToTheTunnelRequest", platform::HttpFailure::Network,   0,   0,   "", NoDescription::Broken, false, true},
    // A handshake that failed (bytes that are not TLS among them) is no answer to any request.
    {"HandshakeFailedBehindAnOpenedTunnel", platform::HttpFailure::Network, 0, 200, "", NoDescription::NoContact, false},
    {"HandshakeFailedWithTheServer",   platform::HttpFailure::Network,     0,   0,   "", NoDescription::NoContact, false},
    // The request went out and the connection ended before any line: nothing known came.
    {"UntoldAfterTheRequest",          platform::HttpFailure::Network,     0,   0,   "", NoDescription::NoContact, false, false, true},
    {"UntoldThroughAnOpenedTunnel",    platform::HttpFailure::Network,     0,   200, "", NoDescription::NoContact, false, false, true},
    {"UntoldForTheTunnelRequest",      platform::HttpFailure::Network,     0,   0,   "", NoDescription::NoContact, false, false, true},
    {"RefusedAddress",                 platform::HttpFailure::Address,     0,   0,   "", NoDescription::NoContact, false},
    {"RefusedProxyVariable",           platform::HttpFailure::Proxy,       0,   0,   "", NoDescription::NoContact, false},
    // Bytes came, but made no reply: no valid status line, a head with bare carriage returns.
    {"BytesWithoutAStatusLine",        platform::HttpFailure::Network,     0,   0,   "", NoDescription::Broken},
    {"EmptySuccess",                   platform::HttpFailure::None,        200, 0,   "", NoDescription::NoContact},
    {"NoContent",                      platform::HttpFailure::None,        204, 0,   "", NoDescription::NotFound},
    {"NotModified",                    platform::HttpFailure::None,        304, 0,   "", NoDescription::NotFound},
    {"ErrorPage",                      platform::HttpFailure::None,        404, 0,   "<h1>", NoDescription::NotFound},
    {"StoppedOnceBegun",               platform::HttpFailure::TimedOut,    200, 0,   "", NoDescription::Broken},
    {"CutShort",                       platform::HttpFailure::Network,     200, 0,   "", NoDescription::Broken},
    {"RedirectionNotFollowed",         platform::HttpFailure::Redirection, 302, 0,   "", NoDescription::Broken},
    {"TooLong",                        platform::HttpFailure::BodyTooLong, 200, 0,   "", NoDescription::TooLong},
    // clang-format on
};

TEST(UpdateReplyMeaningTest, OneRuleWhoeverAnswered) {
    for (const ReplyMeaningCase& c : kReplyMeaningCases) {
        SCOPED_TRACE(c.name);
        platform::HttpReply reply;
        reply.failure = c.failure;
        reply.status = c.status;
        reply.proxyStatus = c.proxyStatus;
        reply.tunnel = c.proxyStatus != 0;
        reply.proxy = c.proxyStatus != 0 ? "127.0.0.1:3128" : "";
        reply.body = c.body;
        reply.answered = c.answered;
        // A proxy that gave a status answered the tunnel request.
        reply.proxyAnswered = c.proxyStatus != 0 || c.garbledTunnel;
        reply.tunnel = reply.tunnel || c.garbledTunnel;
        reply.undecided = c.undecided;
        EXPECT_EQ(updatecheck::WhyNoDescription(reply), c.meaning);
    }
}

struct CompareCase {
    const char* name;
    const char* reply;
    bool offered;
    bool latestVersion;
    const char* lastCheck;
};
const CompareCase kCompareCases[] = {
    // clang-format off
    {"MinorTenIsNewerThanNine", "3.10.0*http://x/dl*Notes",         true,  false, kCheckTime},
    {"MajorAloneIsNewer",       "4*http://x/dl*Notes",              true,  false, kCheckTime},
    {"LeadingNumberOfAPart",    "3.10beta*http://x/dl*Notes",       true,  false, kCheckTime},
    {"SameIsNotNewer",          "3.9.5*http://x/dl*Notes",          false, true,  kCheckTime},
    {"OlderBugFix",             "3.9.4*http://x/dl*Notes",          false, true,  kCheckTime},
    {"OlderMajor",              "2.99.99*http://x/dl*Notes",        false, true,  kCheckTime},
    {"MarkerOffersAnOlderOne",  "1.0.0*http://x/dl*Please downgrade", true, false, kCheckTime},
    // The comparison fails at the minor: silent, Latest_Version already true, time kept.
    {"TooShortFailsSilently",   "3*http://x/dl*Notes",              false, true,  kEarlierTime},
    {"EmptyReplyFailsSilently", "",                                 false, true,  kEarlierTime},
    {"ErrorPageReadsAsVersion0","<html>Not found</html>",           false, true,  kCheckTime},
    // clang-format on
};

class StartupCompareTest : public StartupCheckTest,
                           public ::testing::WithParamInterface<CompareCase> {};

TEST_P(StartupCompareTest, OneRequestThenTheDialogOrNothing) {
    infotest::UpdateServer server(GetParam().reply);
    dialogs->QueueButton(DialogButton::Alternate);  // "Later", should the dialog come
    RunCheck();
    EXPECT_EQ(server.requests, std::vector<std::string>{kRequest});
    EXPECT_EQ(dialogs->dialogs.size(), GetParam().offered ? 1u : 0u);
    EXPECT_TRUE(dialogs->shown.size() == dialogs->dialogs.size());  // no other message
    EXPECT_EQ(INI_Read_Write::Latest_Version, GetParam().latestVersion);
    EXPECT_EQ(INI_Read_Write::UpdateLater, GetParam().offered);
    EXPECT_EQ(LastCheck(), GetParam().lastCheck);
    EXPECT_TRUE(launcher->requests.empty());
}
INSTANTIATE_TEST_SUITE_P(Versions, StartupCompareTest, ::testing::ValuesIn(kCompareCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupCheckTest, DialogTextsAndButtons) {
    infotest::UpdateServer server("3.10.0*http://x/dl*Bug fixes");
    dialogs->QueueButton(DialogButton::Alternate);
    RunCheck();
    ASSERT_EQ(dialogs->dialogs.size(), 1u);
    const platform::MessageDialogSpec& d = dialogs->dialogs[0];
    EXPECT_EQ(d.icon, platform::DialogIcon::Question);
    EXPECT_EQ(d.actionCaption, "Download");
    EXPECT_EQ(d.alternateCaption, "Later");
    EXPECT_EQ(d.cancelCaption, "");
    EXPECT_EQ(d.message, "New Version" + Isolated("3.10.0") +
                             " of this application is available for download.");
    EXPECT_EQ(d.explanation, "This new version may include new features or bug fixes.\n\n" +
                                 Isolated("Bug fixes"));
}

TEST_F(StartupCheckTest, FrenchNotesForAFrenchUserWhenTagged) {
    infotest::UpdateServer server("3.10.0*http://x/dl*English*fr*Corrections");
    testsupport::UseLanguage("Français", {{"New Version", "Nouvelle version "}});
    dialogs->QueueButton(DialogButton::Alternate);
    RunCheck();
    ASSERT_EQ(dialogs->dialogs.size(), 1u);
    EXPECT_EQ(dialogs->dialogs[0].message, "Nouvelle version " + Isolated("3.10.0") +
                                               " of this application is available for download.");
    EXPECT_EQ(
        dialogs->dialogs[0].explanation,
        "This new version may include new features or bug fixes.\n\n" + Isolated("Corrections"));
}

TEST_F(StartupCheckTest, DownloadOpensTheAddressAndClearsLater) {
    infotest::UpdateServer server("3.10.0*http://example.org/dl*Notes");
    INI_Read_Write::UpdateLater = true;
    dialogs->QueueButton(DialogButton::Action);
    RunCheck();
    EXPECT_EQ(launcher->requests, std::vector<std::string>{"url:http://example.org/dl"});
    EXPECT_FALSE(INI_Read_Write::UpdateLater);
    EXPECT_FALSE(INI_Read_Write::Latest_Version);
    EXPECT_EQ(LastCheck(), kCheckTime);
}

// A description written by hand may put a blank or a line end around the address: it still
// reads as one, and is opened without them.
TEST_F(StartupCheckTest, BlanksAroundTheAddressAreNotPartOfIt) {
    infotest::UpdateServer server("3.10.0* \thttp://example.org/dl \r\n*Notes");
    dialogs->QueueButton(DialogButton::Action);
    RunCheck();
    EXPECT_EQ(launcher->requests, std::vector<std::string>{"url:http://example.org/dl"});
    EXPECT_EQ(dialogs->shown.size(), 1u);  // the offer alone: no "not a web address"
}

TEST_F(StartupCheckTest, OnlyWebAddressesAreOpened) {
    infotest::UpdateServer server("3.10.0*file:///etc/passwd*Notes");
    dialogs->QueueButton(DialogButton::Action);
    RunCheck();
    EXPECT_EQ(launcher->requests, std::vector<std::string>{"refused:file:///etc/passwd"});
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1],
              "The update server's download address is not a web address, so it was not opened:\n" +
                  Isolated("file:///etc/passwd"));
}

TEST_F(StartupCheckTest, DownloadWithoutAnAddressSaysThereIsNone) {
    infotest::UpdateServer server("3.10.0**Notes");
    dialogs->QueueButton(DialogButton::Action);
    RunCheck();
    EXPECT_EQ(launcher->requests, std::vector<std::string>{"refused:"});
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[1],
              "The update server gave no address to download the new version from.");
    EXPECT_FALSE(INI_Read_Write::UpdateLater);
}

TEST_F(StartupCheckTest, NotConnectedAsksNothingAndChangesNothing) {
    ScopedEnv offline("MALVOREN_OFFLINE", "1");
    infotest::UpdateServer server("3.10.0*http://x/dl*Notes");
    RunCheck();
    EXPECT_TRUE(server.requests.empty());
    EXPECT_TRUE(dialogs->dialogs.empty());
    EXPECT_FALSE(INI_Read_Write::Latest_Version);
    EXPECT_EQ(LastCheck(), kEarlierTime);
}

TEST_F(StartupCheckTest, SilentServerTimesOutOnTheTimerDriver) {
    infotest::UpdateServer server("3.10.0*http://x/dl*Notes");
    server.silent = true;
    // The request waits in its own loop; 80 s on the driver end the wait.
    server.onSilentRequest = [this] { timers->Advance(80'000); };
    const std::int64_t start = timers->NowMs();
    RunCheck();
    EXPECT_EQ(server.requests, std::vector<std::string>{kRequest});
    EXPECT_TRUE(dialogs->dialogs.empty());
    EXPECT_TRUE(INI_Read_Write::Latest_Version);
    EXPECT_EQ(LastCheck(), kEarlierTime);
    EXPECT_EQ(timers->NowMs() - start, 80'000);
}

// Replies of every size and shape, through the local server: one longer than the 64 KiB cap
// is no description (as no reply); within it, the dialog shows the version's first 40
// characters and at most 4,000 characters or 100 lines of the notes, each cut with "…".
TEST_F(StartupCheckTest, LargeAndOddRepliesAreBoundedBeforeTheDialog) {
    const std::string dots = "\xE2\x80\xA6";
    const std::string intro = "This new version may include new features or bug fixes.\n\n";
    struct Case {
        const char* name;
        std::string reply;
        bool offered;
        std::string message;      // when offered
        std::size_t shownNotes;   // bytes of the notes shown after `intro`, when offered
        std::size_t shownBreaks;  // line breaks among them
    };
    const std::string of = " of this application is available for download.";
    const Case cases[] = {
        {"a million nines", std::string(1'000'000, '9'), false, "", 0, 0},
        {"one over the cap", "4*http://x/dl*" + std::string(65'536 - 13, 'x'), false, "", 0, 0},
        // 65,536 nines: one version field, far above 3.9.5.
        {"nines up to the cap", std::string(65'536, '9'), true,
         "New Version" + Isolated(std::string(40, '9') + dots) + of, 0, 0},
        // One line of 60,000 characters: shown whole, isolated (3 bytes on each side).
        {"one huge line", "4*http://x/dl*" + std::string(60'000, 'x'), true,
         "New Version" + Isolated("4") + of, 60'000 + 6, 0},
        // 30,000 line breaks: every one of the empty lines shown, none isolated.
        {"many lines", "4*http://x/dl*" + std::string(30'000, '\n'), true,
         "New Version" + Isolated("4") + of, 30'000, 30'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs->dialogs.clear();
        INI_Read_Write::Latest_Version = false;
        infotest::UpdateServer server(c.reply);
        dialogs->QueueButton(DialogButton::Alternate);
        RunCheck();
        EXPECT_EQ(server.requests, std::vector<std::string>{kRequest});
        // Too long a reply fails as an empty one: Latest_Version true, nothing offered.
        EXPECT_EQ(INI_Read_Write::Latest_Version, !c.offered);
        ASSERT_EQ(dialogs->dialogs.size(), c.offered ? 1u : 0u);
        if (!c.offered)
            continue;
        EXPECT_EQ(dialogs->dialogs[0].message, c.message);
        const std::string& explanation = dialogs->dialogs[0].explanation;
        ASSERT_EQ(explanation.substr(0, intro.size()), intro);
        const std::string notes = explanation.substr(intro.size());
        EXPECT_EQ(notes.size(), c.shownNotes);
        EXPECT_EQ(static_cast<std::size_t>(std::count(notes.begin(), notes.end(), '\n')),
                  c.shownBreaks);
    }
}

TEST_F(StartupCheckTest, LocalVersionOfTheBuildByDefault) {
    const updatecheck::LocalVersion v = updatecheck::CurrentVersion();
    const std::string current =
        std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.bug);
    infotest::UpdateServer server(current + "*http://x/dl*Notes");
    RunCheck(updatecheck::CurrentVersion());
    EXPECT_TRUE(dialogs->dialogs.empty());
    EXPECT_TRUE(INI_Read_Write::Latest_Version);
}

}  // namespace
