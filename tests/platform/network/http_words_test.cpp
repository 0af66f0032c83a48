#include "platform/network/http_words.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
