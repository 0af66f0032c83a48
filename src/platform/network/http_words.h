#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the debug log may say of a request, all of it formed by the program itself: an address
// as the program takes it apart and writes it again without its user's part, why an address or
// a proxy variable is refused before any request, and who answered.

namespace platform {

struct HttpReply;

/// Why an address cannot be taken apart whole. Each names a kind of fault, never where it
/// stands or what the address holds there.
enum class AddressFault {
    None,
    Blank,   // a blank or a control character anywhere
    AtSign,  // an "@" outside the user's part: two of them, or one after a "/", "?" or "#"
    Scheme,  // no scheme where one is needed, or one that is no scheme
    Escape,  // a "%" not followed by two hexadecimal digits
    Host,    // no host, or one that is no host name nor a bracketed IPv6 address
    Port,    // a port that is no number from 1 to 65535
};

/// An address taken apart whole.
struct WebAddress {
    std::string scheme;  // in lower case
    std::string host;    // as written, an IPv6 address with its brackets
    std::string port;    // its digits, empty when none is written
    std::string rest;    // path, query and fragment as written: empty, or from its "/", "?" or "#"
    bool hasUser = false;
};

/// `address` taken apart as one reading only can take it: a scheme and "://" (or
/// `schemeWhenNone` when it has none and that is not empty, as curl reads a proxy), then the
/// authority up to the first "/", "?" or "#", which holds at most one "@": the user's part
/// before it, the host and port after it. An "@" anywhere else, a blank or control character, a
/// broken %-escape, an empty or odd host or a bad port gives its fault in `fault` and nothing:
/// such an address reads one way here and another in the HTTP library, and its user's part may
/// stand anywhere in it.
std::optional<WebAddress> TakeApart(std::string_view address, std::string_view schemeWhenNone,
                                    AddressFault& fault);

/// What `fault` is, in words for the log and the user ("it holds a blank or a control
/// character"), with how to write the user's part so that it can be read.
std::string FaultWords(AddressFault fault);

/// `address` as the debug log shows it, for a user may send the log on: taken apart (a missing
/// scheme read as http, as curl reads a proxy's) and written again by the program from its
/// scheme, host, port and rest, without the user name, the password and the login options
/// ("http://bob:pw@proxy:3128" gives "http://proxy:3128"); kAddressWithheld when it cannot be
/// taken apart whole.
std::string AddressForLog(std::string_view address);
inline constexpr std::string_view kAddressWithheld = "<address withheld>";

/// Why a request for `address` must not be made, in words for the log, or nothing when it may:
/// an address that cannot be taken apart whole, or one that is not http(s). Names the address
/// only as AddressForLog shows it.
std::optional<std::string> AddressRefusal(std::string_view address);

/// Why no request may be made while the proxy variables stand as they are, or nothing: a
/// proxy variable that curl reads (http_proxy; https_proxy, else HTTPS_PROXY; all_proxy, else
/// ALL_PROXY; never HTTP_PROXY in upper case, which a web server's CGI sets from a request)
/// whose value cannot be taken apart whole or names no proxy scheme curl speaks. The words
/// name the variable and the kind of fault, never any part of its value.
std::optional<std::string> ProxyRefusal();

/// A failure of the library as the log gives it: its code and the library's fixed name for the
/// code ("curl error 7 (Couldn't connect to server)"), never the text of the failure, which
/// can quote an address or a proxy variable.
std::string CurlErrorWords(int code, const char* fixedName);

/// The HTTP library as the log names it: the file it was loaded under, the version its number
/// gives (0x075801 is "7.88.1") and the TLS library it was built on, as the library names that
/// ("libcurl-gnutls.so.4 (libcurl 7.88.1, GnuTLS/3.7.9)"), which tells the builds apart where
/// they behave differently. A TLS name of other than letters, digits, blanks and "./_-+", or
/// longer than 40 bytes, is no name a build gives: "a TLS library of an odd name"; none at all,
/// "no TLS".
std::string CurlLibraryWords(std::string_view file, unsigned versionNumber, const char* tls);

/// Who gave `reply.status`, for the debug log: "HTTP status 404 from the server", "HTTP status
/// 403 from the server or the proxy at 127.0.0.1:3128 that carried the request" (a forward
/// proxy may answer in the server's place; a 407 is always its own), "HTTP status 200 from the
/// server, through the tunnel of the proxy at ..."; with no status, that bytes came with no
/// valid status line, or that no line came and the library cannot tell whether any byte did
/// (`undecided`), or what the proxy did ("the proxy at ... answered the tunnel request with
/// HTTP status 407", or with no valid status line), or empty when nothing was asked of the
/// server itself.
std::string AnsweredBy(const HttpReply& reply);

}  // namespace platform
