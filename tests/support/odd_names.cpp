#include "support/odd_names.h"

namespace testsupport {

namespace {

const OddName kOddNames[] = {
    // clang-format off
    {"Latin1",        "Caf\xe9",          "Caf%E9"},          // é is the one byte 0xE9
    {"InvalidUtf8",   "x\xc3\x28\xff",    "x%C3%28%FF"},      // 0xC3 wants a follower; "(" is 0x28
    {"Hash",          "a#b",              "a%23b"},
    {"Question",      "a?b",              "a%3Fb"},
    {"Percent",       "50%41",            "50%2541"},         // not read as an escape of "A"
    {"Blank",         "my skins",         "my%20skins"},
    {"PlainAscii",    "Skins_v2.0-~",     "Skins_v2.0-~"},
    {"Utf8",          "Caf\xc3\xa9",      "Caf%C3%A9"},       // é in UTF-8 is 0xC3 0xA9
    // clang-format on
};

}  // namespace

std::span<const OddName> OddNames() noexcept {
    return kOddNames;
}

bool StandsUnencoded(const std::string& path) noexcept {
    return path.find_first_not_of(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
               "0123456789-._~/") == std::string::npos;
}

}  // namespace testsupport
