/*
 * Checks and describes web addresses and what answered a request. TakeApart splits an address by
 * hand into scheme, host, port and the rest, refusing it with an AddressFault at the first thing
 * it cannot read, and drops any user's part down to a flag. AddressRefusal and ProxyRefusal run it
 * over the address asked and over each proxy variable curl would read, giving words that explain
 * why nothing was sent. AddressForLog rebuilds an address from the taken parts, so credentials
 * never reach the log. AnsweredBy turns an HttpReply's fields into words about who answered, or
 * who did not.
 */
#include "platform/network/http_words.h"

#include "platform/base/text.h"
#include "platform/network/http_socket.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = AsciiLower(c);
    return lower;
}

/// A scheme as RFC 3986 writes one: a letter, then letters, digits, "+", "-" or ".".
bool IsScheme(std::string_view text) {
    // An empty text fails here, before the loop; "svn+ssh" passes, while "1http" fails on its
    // first byte.
    if (text.empty() || !IsLetter(text.front()))
        return false;
    for (const char c : text) {
        if (!IsLetter(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

/// A host name (letters, digits, "-", ".", "_", "~", and bytes of UTF-8 for a name in another
/// script) or an IPv6 address in brackets.
bool IsHost(std::string_view host) {
    if (host.empty())
        return false;
    // A bracketed host needs at least one byte between the brackets beyond "[]": "[::]" and
    // "[::1]" pass, "[]" and "[:]" fail, and a "%" zone inside fails as no hex digit.
    if (host.front() == '[') {
        if (host.size() < 4 || host.back() != ']')
            return false;
        for (const char c : host.substr(1, host.size() - 2)) {
            if (!IsHexDigit(c) && c != ':' && c != '.')
                return false;
        }
        return true;
    }
    for (const char c : host) {
        const bool other = static_cast<unsigned char>(c) >= 0x80;
        if (!IsLetter(c) && !IsDigit(c) && c != '-' && c != '.' && c != '_' && c != '~' && !other)
            return false;
    }
    return true;
}

bool IsPort(std::string_view port) {
    // The length test comes before atoi, so no overflow is possible; "00080" passes as 80, while
    // "0", "65536" and "123456" fail.
    if (port.empty() || port.size() > 5)
        return false;
    for (const char c : port) {
        if (!IsDigit(c))
            return false;
    }
    const int number = std::atoi(std::string(port).c_str());
    return number >= 1 && number <= 65535;
}

bool IsWebScheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https";
}

// The schemes curl speaks to a proxy.
bool IsProxyScheme(std::string_view scheme) {
    return IsWebScheme(scheme) || scheme == "socks4" || scheme == "socks4a" || scheme == "socks5" ||
           scheme == "socks5h";
}

/// The value of the variable `name`, empty when it is unset (curl reads an empty one as unset).
std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

/// The proxy variables curl reads for http and https addresses (a redirection may lead from
/// one to the other), in the order it reads them: the lower-case name first, the upper-case one
/// only when that is unset, and http_proxy in lower case alone.
std::vector<const char*> ProxyVariablesRead() {
    std::vector<const char*> read;
    if (!Variable("http_proxy").empty())
        read.push_back("http_proxy");
    const std::pair<const char*, const char*> pairs[] = {{"https_proxy", "HTTPS_PROXY"},
                                                         {"all_proxy", "ALL_PROXY"}};
    for (const auto& [lower, upper] : pairs) {
        if (!Variable(lower).empty())
            read.push_back(lower);
        else if (!Variable(upper).empty())
            read.push_back(upper);
    }
    return read;
}

}  // namespace

std::optional<WebAddress> TakeApart(std::string_view address, std::string_view schemeWhenNone,
                                    AddressFault& fault) {
    fault = AddressFault::None;
    for (std::size_t i = 0; i < address.size(); ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        if (c <= 0x20 || c == 0x7F) {
            fault = AddressFault::Blank;
            return std::nullopt;
        }
    }
    // Each "%" needs two hex digits after it: "a%2" (i = 1, i + 2 = 3, size 3) and "%zz" both give
    // Escape.
    for (std::size_t i = address.find('%'); i != std::string_view::npos;
         i = address.find('%', i + 1)) {
        if (i + 2 >= address.size() || !IsHexDigit(address[i + 1]) || !IsHexDigit(address[i + 2])) {
            fault = AddressFault::Escape;
            return std::nullopt;
        }
    }
    WebAddress taken;
    std::string_view rest = address;
    const std::size_t separator = address.find("://");
    if (separator != std::string_view::npos) {
        if (!IsScheme(address.substr(0, separator))) {
            fault = AddressFault::Scheme;
            return std::nullopt;
        }
        taken.scheme = Lower(address.substr(0, separator));
        rest.remove_prefix(separator + 3);
    } else if (schemeWhenNone.empty()) {
        fault = AddressFault::Scheme;
        return std::nullopt;
    } else {
        taken.scheme = Lower(schemeWhenNone);
    }
    // When none of "/?#" occurs, find_first_of gives npos and min clamps it to the whole text.
    // `rest` keeps its leading separator, so AddressForLog can append it directly.
    const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, authorityEnd);
    taken.rest = std::string(rest.substr(authorityEnd));
    // One "@" at most, and in the authority: any other means a user's part the reader would
    // cut elsewhere than its writer meant (a password holding "@", "/", "?" or "#").
    const std::size_t at = authority.find('@');
    if (taken.rest.find('@') != std::string::npos ||
        (at != std::string_view::npos && authority.find('@', at + 1) != std::string_view::npos)) {
        fault = AddressFault::AtSign;
        return std::nullopt;
    }
    // Only the fact of a user's part is kept. Name and password go nowhere, which is why
    // AddressForLog's rebuild never shows them.
    if (at != std::string_view::npos) {
        taken.hasUser = true;
        authority.remove_prefix(at + 1);
    }
    std::size_t portColon = std::string_view::npos;
    // For a bracketed host, a port is read only when ':' follows ']' directly: "[::1]:80" has a
    // port, "[::1]" has none, and "[::1]x" is a Host fault. With no ']' the whole authority
    // becomes the host and IsHost refuses it.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close != std::string_view::npos && close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                fault = AddressFault::Host;
                return std::nullopt;
            }
            portColon = close + 1;
        }
    } else {
        // The first colon splits: "host:80:90" leaves the port "80:90", which IsPort refuses, and
        // "host:" leaves an empty port, which gives a Port fault.
        portColon = authority.find(':');
    }
    taken.host = std::string(authority.substr(0, portColon));
    if (!IsHost(taken.host)) {
        fault = AddressFault::Host;
        return std::nullopt;
    }
    if (portColon != std::string_view::npos) {
        taken.port = std::string(authority.substr(portColon + 1));
        if (!IsPort(taken.port)) {
            fault = AddressFault::Port;
            return std::nullopt;
        }
    }
    return taken;
}

std::string FaultWords(AddressFault fault) {
    switch (fault) {
        case AddressFault::None:
            return {};
        case AddressFault::Blank:
            return "it holds a blank or a control character (a blank in a user name or password "
                   "is written %20)";
        case AddressFault::AtSign:
            return "it holds an \"@\" outside the user's part (an \"@\", \"/\", \"?\" or \"#\" in "
                   "a user name or password is written %40, %2F, %3F or %23)";
        case AddressFault::Scheme:
            return "its scheme is missing or no scheme";
        case AddressFault::Escape:
            return "it holds a \"%\" that is no %-escape (a \"%\" in a user name or password is "
                   "written %25)";
        case AddressFault::Host:
            return "its host is missing or no host name";
        case AddressFault::Port:
            return "its port is no number from 1 to 65535";
    }
    return {};
}

std::string AddressForLog(std::string_view address) {
    AddressFault fault = AddressFault::None;
    const std::optional<WebAddress> taken = TakeApart(address, "http", fault);
    if (!taken)
        return std::string(kAddressWithheld);
    std::string shown = taken->scheme + "://" + taken->host;
    if (!taken->port.empty())
        shown += ":" + taken->port;
    return shown + taken->rest;
}

std::optional<std::string> AddressRefusal(std::string_view address) {
    AddressFault fault = AddressFault::None;
    const std::optional<WebAddress> taken = TakeApart(address, {}, fault);
    if (!taken) {
        return "the address " + std::string(kAddressWithheld) +
               " cannot be taken apart whole: " + FaultWords(fault) + "; nothing was sent";
    }
    if (!IsWebScheme(taken->scheme))
        return "not an http or https address: \"" + AddressForLog(address) + "\"; nothing was sent";
    return std::nullopt;
}

std::optional<std::string> ProxyRefusal() {
    // Only variables that are set are checked, each with "http" as the default, so "proxy:3128"
    // passes. The first one that fails is the one reported.
    for (const char* name : ProxyVariablesRead()) {
        AddressFault fault = AddressFault::None;
        const std::optional<WebAddress> taken = TakeApart(Variable(name), "http", fault);
        std::string why;
        if (!taken)
            why = FaultWords(fault);
        else if (!IsProxyScheme(taken->scheme))
            why =
                "its scheme is none that a proxy speaks (http, https, socks4, socks4a, socks5, "
                "socks5h)";
        if (!why.empty())
            return "the proxy that " + std::string(name) +
                   " names cannot be taken apart whole: " + why + "; nothing was sent";
    }
    return std::nullopt;
}

std::string CurlErrorWords(int code, const char* fixedName) {
    return "curl error " + std::to_string(code) + " (" +
           (fixedName ? std::string(fixedName) : std::string("no name")) + ")";
}

std::string CurlLibraryWords(std::string_view file, unsigned versionNumber, const char* tls) {
    // The version is packed one byte per part: 0x075800 gives "7.88.0".
    const std::string version = std::to_string((versionNumber >> 16) & 0xFF) + "." +
                                std::to_string((versionNumber >> 8) & 0xFF) + "." +
                                std::to_string(versionNumber & 0xFF);
    std::string tlsWords = "no TLS";
    if (tls && *tls) {
        const std::string_view name(tls);
        // A name is shown only when it is at most 40 bytes of letters, digits and " ./_-+", as
        // "OpenSSL/3.0.2" is. Any other name is replaced, so library text cannot put odd bytes
        // into the log.
        bool plain = name.size() <= 40;
        for (const char c : name) {
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            plain = plain && (letter || (c >= '0' && c <= '9') ||
                              std::string_view(" ./_-+").find(c) != std::string_view::npos);
        }
        tlsWords = plain ? std::string(name) : std::string("a TLS library of an odd name");
    }
    return std::string(file) + " (libcurl " + version + ", " + tlsWords + ")";
}

std::string AnsweredBy(const HttpReply& reply) {
    const std::string proxy = "the proxy at " + reply.proxy;
    // The cases are tried from most to least known: a status line, then bytes that made none, then
    // an ending the library cannot decide, then the tunnel's own state.
    if (reply.status != 0) {
        const std::string status = "HTTP status " + std::to_string(reply.status);
        if (reply.proxy.empty())
            return status + " from the server";
        if (reply.tunnel)
            return status + " from the server, through the tunnel of " + proxy;
        // Only a proxy asks for its own credentials.
        if (reply.status == 407)
            return status + " from " + proxy;
        // Through a forward proxy, the status may be the server's or the proxy's own, so both are
        // named.
        return status + " from the server or " + proxy + " that carried the request";
    }
    if (reply.answered) {
        const std::string bytes = "bytes with no valid HTTP status line from the server";
        if (reply.proxy.empty())
            return bytes;
        if (reply.tunnel)
            return bytes + ", through the tunnel of " + proxy;
        return bytes + " or " + proxy + " that carried the request";
    }
    // The request (or the tunnel request) went out and no line came: the library cannot say
    // whether the server was silent or sent what it would not read.
    const std::string untold = "; the HTTP library cannot tell whether any byte of one came";
    // A tunnel counts as opened only on a 2xx from the proxy: 200 opens it, 407 does not.
    const bool opened = reply.tunnel && reply.proxyStatus / 100 == 2;
    if (reply.undecided) {
        const std::string none = "no line of an answer came from the server";
        if (reply.proxy.empty())
            return none + untold;
        if (opened)
            return proxy + " opened its tunnel with HTTP status " +
                   std::to_string(reply.proxyStatus) + "; " + none + " through it" + untold;
        if (reply.tunnel && reply.proxyStatus == 0)
            return proxy + " gave no line in answer to the tunnel request" + untold;
        return none + " or " + proxy + " that carried the request" + untold;
    }
    // With no proxy and nothing heard, there is nothing to add, and End appends no parenthesis.
    if (reply.proxy.empty())
        return {};
    // A proxy was connected, yet neither a tunnel request nor any answer went through it.
    if (!reply.tunnel)
        return "no request went through " + proxy;
    // Bytes of the proxy's answer came (NoteWhatCame saw a header size) but made no status line.
    if (reply.proxyStatus == 0 && reply.proxyAnswered)
        return proxy + " answered the tunnel request with no valid HTTP status line";
    if (reply.proxyStatus == 0)
        return proxy + " did not answer the tunnel request";
    const std::string proxyStatus = "HTTP status " + std::to_string(reply.proxyStatus);
    if (opened)
        return proxy + " opened its tunnel with " + proxyStatus + "; no request went through it";
    return proxy + " answered the tunnel request with " + proxyStatus;
}

}  // namespace platform
