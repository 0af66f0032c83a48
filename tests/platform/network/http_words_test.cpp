#include "platform/network/http_words.h"

#include "platform/network/http_socket.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// An address as the debug log shows it: taken apart by the program and written again from its
// scheme, host, port and rest, without its user's part, whatever that holds; an address that
// cannot be taken apart whole is not shown at all (it is the kind a password with an unescaped
// "@", "/" or "#" leaves, whose user's part may stand anywhere).
struct AddressCase {
    const char* name;
    std::string address;
    const char* shown;
    AddressFault fault;
};
const char kWithheld[] = "<address withheld>";
constexpr AddressFault kSound = AddressFault::None;
const AddressCase kAddressCases[] = {
    // clang-format off
    {"WithoutAnAtSignAsItStands",     "http://proxy.example:3128",               "http://proxy.example:3128",     kSound},
    {"UserAndPassword",               "http://frank:s3cr@proxy.example:3128",    "http://proxy.example:3128",     kSound},
    {"UserAlone",                     "https://frank@example.org:8443/v.txt",    "https://example.org:8443/v.txt", kSound},
    {"SlashInThePassword",            "http://frank:pa/s3cr@127.0.0.1:3128",     kWithheld, AddressFault::AtSign},
    {"QuestionMarkInThePassword",     "http://frank:pa?s3cr@127.0.0.1:3128",     kWithheld, AddressFault::AtSign},
    {"BlankInThePassword",            "http://frank:pa s3cr@127.0.0.1:3128",     kWithheld, AddressFault::Blank},
    {"TabInThePassword",              "http://frank:pa\ts3cr@127.0.0.1:3128",    kWithheld, AddressFault::Blank},
    {"HashInThePassword",             "http://frank:pa#s3cr@127.0.0.1:3128",     kWithheld, AddressFault::AtSign},
    {"ColonInThePassword",            "http://frank:pa:s3cr@127.0.0.1:3128",     "http://127.0.0.1:3128",         kSound},
    {"QuoteInThePassword",            "http://frank:pa's3cr@127.0.0.1:3128",     "http://127.0.0.1:3128",         kSound},
    {"DoubleQuoteInThePassword",      "http://frank:pa\"s3cr@127.0.0.1:3128",    "http://127.0.0.1:3128",         kSound},
    {"EscapedAtSignInThePassword",    "http://frank:pa%40s3cr@127.0.0.1:3128",   "http://127.0.0.1:3128",         kSound},
    {"BrokenEscapeInThePassword",     "http://frank:pa%zzs3cr@127.0.0.1:3128",   kWithheld, AddressFault::Escape},
    {"PercentAtTheEnd",               "http://frank:s3cr@127.0.0.1:3128/a%",     kWithheld, AddressFault::Escape},
    {"AtSignInTheUserName",           "http://fr@nk:s3cr@127.0.0.1:3128",        kWithheld, AddressFault::AtSign},
    {"TailAfterASecondAtSign",        "http://frank:s3cr@SECRETTAIL/x@127.0.0.1:9", kWithheld, AddressFault::AtSign},
    {"LongPasswordWithABlank",        "http://frank:s3cr x" + std::string(300, 'A') + "@127.0.0.1:9",
                                                                                 kWithheld, AddressFault::Blank},
    {"LongPassword",                  "http://frank:s3cr" + std::string(300, 'A') + "@127.0.0.1:9",
                                                                                 "http://127.0.0.1:9",            kSound},
    {"IPv6Host",                      "http://frank:s3cr@[::1]:3128",            "http://[::1]:3128",             kSound},
    {"IPv6HostWithoutAPort",          "http://[::1]/v.txt",                      "http://[::1]/v.txt",            kSound},
    {"UpperCaseScheme",               "HTTP://FRANK:S3CR@proxy.example:3128",    "http://proxy.example:3128",     kSound},
    {"NoSchemeAsAProxyIsRead",        "frank:s3cr@proxy.example:3128",           "http://proxy.example:3128",     kSound},
    {"SocksProxy",                    "socks5h://frank:s3cr@proxy.example:1080", "socks5h://proxy.example:1080",  kSound},
    {"UnknownSchemeIsShownWithoutTheUser", "xyz://frank:s3cr@127.0.0.1:9",      "xyz://127.0.0.1:9",             kSound},
    {"LoginOptions",                  "http://frank;auth=NTLM@proxy.example:1",  "http://proxy.example:1",        kSound},
    {"AtSignInAPath",                 "http://example.org/people/@frank",        kWithheld, AddressFault::AtSign},
    {"EmptyHost",                     "http://frank:s3cr@:3128",                 kWithheld, AddressFault::Host},
    {"HostWithAQuote",                "http://frank:s3cr@pro'xy:3128",           kWithheld, AddressFault::Host},
    {"PortThatIsNoNumber",            "http://frank:s3cr@127.0.0.1:31a8",        kWithheld, AddressFault::Port},
    {"PortAboveTheLast",              "http://frank:s3cr@127.0.0.1:65536",       kWithheld, AddressFault::Port},
    {"EmptyPort",                     "http://frank:s3cr@127.0.0.1:",            kWithheld, AddressFault::Port},
    {"SchemeThatIsNoScheme",          "1ttp://frank:s3cr@127.0.0.1:9",           kWithheld, AddressFault::Scheme},
    // clang-format on
};

TEST(AddressForLog, AddressesAreShownWithoutTheirUsersPart) {
    for (const AddressCase& c : kAddressCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AddressForLog(c.address), c.shown);
        AddressFault fault = AddressFault::None;
        EXPECT_EQ(TakeApart(c.address, "http", fault).has_value(), c.fault == kSound);
        EXPECT_EQ(fault, c.fault);
    }
}

/// No proxy variable of the machine's for the lifetime of the object: each row sets its own.
class NoProxyVariables {
public:
    NoProxyVariables() {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                 "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            m_cleared.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }

private:
    std::vector<std::unique_ptr<ScopedEnv>> m_cleared;
};

const std::string kAtSignWords =
    "it holds an \"@\" outside the user's part (an \"@\", \"/\", \"?\" or \"#\" in a user name or "
    "password is written %40, %2F, %3F or %23); nothing was sent";
const std::string kBlankWords =
    "it holds a blank or a control character (a blank in a user name or password is written "
    "%20); nothing was sent";
// The words a reason may never hold, whatever is refused.
const char* const kSecrets[] = {"frank", "FRANK", "s3cr",       "S3CR",    "fr@nk",
                                "USRK",  "PWDQ",  "SECRETTAIL", "AAAAAAAA"};

// A proxy variable curl reads that cannot be taken apart whole is refused before any request,
// named by the variable with the kind of fault, never any part of its value.
struct ProxyRefusalCase {
    const char* name;
    const char* variable;
    std::string value;
    std::string reason;  // the whole reason
};
const ProxyRefusalCase kProxyRefusalCases[] = {
    // clang-format off
    {"BlankInHttpProxy",        "http_proxy",  "http://frank:pa s3cr@127.0.0.1:9",
     "the proxy that http_proxy names cannot be taken apart whole: " + kBlankWords},
    // A long password with a blank: the library would cut its own words at 256 bytes.
    {"LongPasswordWithABlankInHttpProxy", "http_proxy",
     "http://USRK:PWDQ x" + std::string(300, 'A') + "@127.0.0.1:9",
     "the proxy that http_proxy names cannot be taken apart whole: " + kBlankWords},
    {"UnknownSchemeInHttpProxy", "http_proxy", "xyz://USRK:PWDQ@127.0.0.1:9",
     "the proxy that http_proxy names cannot be taken apart whole: its scheme is none that a "
     "proxy speaks (http, https, socks4, socks4a, socks5, socks5h); nothing was sent"},
    {"TailAfterASecondAtSignInHttpProxy", "http_proxy", "http://USRK:PWDQ@SECRETTAIL/x@127.0.0.1:9",
     "the proxy that http_proxy names cannot be taken apart whole: " + kAtSignWords},
    {"SlashInTheUserOfHttpProxy", "http_proxy", "http://USRK/a:PWDQ@127.0.0.1:9",
     "the proxy that http_proxy names cannot be taken apart whole: " + kAtSignWords},
    {"HashInUpperCaseHttpsProxy", "HTTPS_PROXY", "http://frank:pa#s3cr@127.0.0.1:9",
     "the proxy that HTTPS_PROXY names cannot be taken apart whole: " + kAtSignWords},
    {"NoSchemeInAllProxy",      "all_proxy",   "frank:pa/s3cr@127.0.0.1:9",
     "the proxy that all_proxy names cannot be taken apart whole: " + kAtSignWords},
    {"BrokenEscapeInAllProxy",  "all_proxy",   "http://frank:pa%s3cr@127.0.0.1:9",
     "the proxy that all_proxy names cannot be taken apart whole: it holds a \"%\" that is no "
     "%-escape (a \"%\" in a user name or password is written %25); nothing was sent"},
    // clang-format on
};

TEST(ProxyRefusal, NamesTheVariableNeverItsValue) {
    for (const ProxyRefusalCase& c : kProxyRefusalCases) {
        SCOPED_TRACE(c.name);
        NoProxyVariables none;
        ScopedEnv variable(c.variable, c.value);
        const std::optional<std::string> reason = ProxyRefusal();
        ASSERT_TRUE(reason);
        EXPECT_EQ(*reason, c.reason);
        for (const char* secret : kSecrets)
            EXPECT_EQ(reason->find(secret), std::string::npos) << *reason;
    }
}

// An address that cannot be taken apart whole, or that is not http(s), is refused before any
// request; the words name it only as the log may show it.
TEST(AddressRefusal, SaysWhatIsWrongWithoutTheUsersPart) {
    struct RefusalCase {
        const char* address;
        std::string reason;
    };
    const std::string cannot = "the address <address withheld> cannot be taken apart whole: ";
    const std::string noScheme = cannot + "its scheme is missing or no scheme; nothing was sent";
    const std::string noHost = cannot + "its host is missing or no host name; nothing was sent";
    const RefusalCase cases[] = {
        {"", noScheme},
        {"version.txt", noScheme},
        {"http//127.0.0.1/v.txt", noScheme},
        {"http://", noHost},
        {"ftp://127.0.0.1/v.txt",
         "not an http or https address: \"ftp://127.0.0.1/v.txt\"; nothing was sent"},
        {"file:///etc/passwd", noHost},
        {"http://a b/v", cannot + kBlankWords},
        {"http://USRK:PWDQ@SECRETTAIL/x@127.0.0.1:9/v.txt", cannot + kAtSignWords},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<std::string> reason = AddressRefusal(c.address);
        ASSERT_TRUE(reason);
        EXPECT_EQ(*reason, c.reason);
        for (const char* secret : kSecrets)
            EXPECT_EQ(reason->find(secret), std::string::npos) << *reason;
    }
}

// Who gave what, for the log: the server, a forward proxy that may answer in its place, a
// proxy's tunnel, or what the proxy did with the tunnel request; bytes that made no status line
// are said as such, never as no answer, and an end from which the library cannot tell whether
// anything came says so, never that nothing did.
struct AnsweredByCase {
    const char* name;
    int status;
    const char* proxy;
    bool tunnel;
    int proxyStatus;
    bool answered;
    bool proxyAnswered;
    bool undecided;
    const char* said;
};
const AnsweredByCase kAnsweredByCases[] = {
    // clang-format off
    {"StatusFromTheServer",        404, "",  false, 0,   true,  false, false,
     "HTTP status 404 from the server"},
    {"StatusThroughATunnel",       200, "P", true,  200, true,  true,  false,
     "HTTP status 200 from the server, through the tunnel of the proxy at P"},
    {"ProxysOwnCredentialsAsked",  407, "P", false, 0,   true,  false, false,
     "HTTP status 407 from the proxy at P"},
    {"StatusByWayOfAForwardProxy", 403, "P", false, 0,   true,  false, false,
     "HTTP status 403 from the server or the proxy at P that carried the request"},
    {"NoStatusLine",               0,   "",  false, 0,   true,  false, false,
     "bytes with no valid HTTP status line from the server"},
    {"NoStatusLineThroughATunnel", 0,   "P", true,  200, true,  true,  false,
     "bytes with no valid HTTP status line from the server, through the tunnel of the proxy at P"},
    {"NoStatusLineByWayOfAForwardProxy", 0, "P", false, 0, true, false, false,
     "bytes with no valid HTTP status line from the server or the proxy at P that carried the "
     "request"},
    {"UntoldFromTheServer",        0,   "",  false, 0,   false, false, true,
     "no line of an answer came from the server; the HTTP library cannot tell whether any byte "
     "of one came"},
    {"UntoldThroughATunnel",       0,   "P", true,  200, false, true,  true,
     "the proxy at P opened its tunnel with HTTP status 200; no line of an answer came from the "
     "server through it; the HTTP library cannot tell whether any byte of one came"},
    {"UntoldByWayOfAForwardProxy", 0,   "P", false, 0,   false, false, true,
     "no line of an answer came from the server or the proxy at P that carried the request; the "
     "HTTP library cannot tell whether any byte of one came"},
    {"UntoldForTheTunnelRequest",  0,   "P", true,  0,   false, false, true,
     "the proxy at P gave no line in answer to the tunnel request; the HTTP library cannot tell "
     "whether any byte of one came"},
    {"NothingFromTheServer",       0,   "",  false, 0,   false, false, false, ""},
    {"NothingThroughAForwardProxy", 0,  "P", false, 0,   false, false, false,
     "no request went through the proxy at P"},
    {"TunnelRequestUnanswered",    0,   "P", true,  0,   false, false, false,
     "the proxy at P did not answer the tunnel request"},
    {"TunnelRequestGarbled",       0,   "P", true,  0,   false, true,  false,
     "the proxy at P answered the tunnel request with no valid HTTP status line"},
    {"TunnelOpenedNothingThrough", 0,   "P", true,  200, false, true,  false,
     "the proxy at P opened its tunnel with HTTP status 200; no request went through it"},
    {"TunnelRefused",              0,   "P", true,  407, false, true,  false,
     "the proxy at P answered the tunnel request with HTTP status 407"},
    // clang-format on
};

TEST(AnsweredBy, SaysWhoGaveWhat) {
    for (const AnsweredByCase& c : kAnsweredByCases) {
        SCOPED_TRACE(c.name);
        HttpReply reply;
        reply.status = c.status;
        reply.proxy = c.proxy;
        reply.tunnel = c.tunnel;
        reply.proxyStatus = c.proxyStatus;
        reply.answered = c.answered;
        reply.proxyAnswered = c.proxyAnswered;
        reply.undecided = c.undecided;
        EXPECT_EQ(AnsweredBy(reply), c.said);
    }
}

TEST(CurlErrorWords, CodeAndFixedNameOnly) {
    EXPECT_EQ(CurlErrorWords(7, "Couldn't connect to server"),
              "curl error 7 (Couldn't connect to server)");
    EXPECT_EQ(CurlErrorWords(52, nullptr), "curl error 52 (no name)");
}

// The library's file, its version from its number and its TLS library's own name; a TLS name
// that no build gives (text that could be anything) is never quoted.
TEST(CurlLibraryWords, FileVersionAndTlsName) {
    struct Case {
        const char* name;
        unsigned number;
        const char* tls;
        const char* words;
    };
    const Case cases[] = {
        // 0x07 = 7, 0x58 = 88, 0x01 = 1.
        {"GnuTlsBuild", 0x075801, "GnuTLS/3.7.9",
         "libcurl-gnutls.so.4 (libcurl 7.88.1, GnuTLS/3.7.9)"},
        // 0x08 = 8, 0x0B = 11, 0x00 = 0.
        {"OpenSslBuild", 0x080B00, "OpenSSL/3.0.15",
         "libcurl-gnutls.so.4 (libcurl 8.11.0, OpenSSL/3.0.15)"},
        {"NoTls", 0x075801, nullptr, "libcurl-gnutls.so.4 (libcurl 7.88.1, no TLS)"},
        {"EmptyTlsName", 0x075801, "", "libcurl-gnutls.so.4 (libcurl 7.88.1, no TLS)"},
        {"TlsNameWithAnAddress", 0x075801, "http://bob:pw@host/",
         "libcurl-gnutls.so.4 (libcurl 7.88.1, a TLS library of an odd name)"},
        // 41 letters: one past the longest name kept.
        {"TlsNameTooLong", 0x075801, "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJA",
         "libcurl-gnutls.so.4 (libcurl 7.88.1, a TLS library of an odd name)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CurlLibraryWords("libcurl-gnutls.so.4", c.number, c.tls), c.words);
    }
}

}  // namespace
