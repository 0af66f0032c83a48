#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the debug log may say of a request: its address as the log shows it, and who answered.

namespace platform {

struct HttpReply;

/// `address` as the debug log may show it, for a user may send the log on: an address without
/// an "@" unchanged; else read by the HTTP library's own URL parser (a missing scheme read as
/// http, as the library reads a proxy's) and written again by it without the user name, the
/// password and the login options, whatever they hold ("http://bob:pw@proxy:3128" gives
/// "http://proxy:3128/"). An address the parser refuses, one with an "@" left after that, or
/// any address with an "@" while the library cannot be loaded, gives kAddressWithheld: an
/// address the library cannot read may hold its user's part anywhere.
std::string AddressForLog(std::string_view address);
inline constexpr std::string_view kAddressWithheld = "<address withheld>";

/// `text` with each of `addresses` that stands in it replaced by AddressForLog of it, and the
/// user that the HTTP library names in its own words ("with user 'bob'") by "***". The call
/// hands it every address the text can hold: those asked for and the proxy variables.
std::string WithoutCredentials(std::string_view text, const std::vector<std::string>& addresses);

/// Who gave `reply.status`, for the debug log: "HTTP status 404 from the server", "HTTP status
/// 403 from the server or the proxy at 127.0.0.1:3128 that carried the request" (a forward
/// proxy may answer in the server's place; a 407 is always its own), "HTTP status 200 from the
/// server, through the tunnel of the proxy at ..."; with no status, what the proxy did ("the
/// proxy at ... answered the tunnel request with HTTP status 407"), or empty when the request
/// went to the server itself.
std::string AnsweredBy(const HttpReply& reply);

}  // namespace platform
