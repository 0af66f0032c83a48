#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

/// The largest reply body Get accepts unless its caller gives a cap of its own: a reply above
/// it (a wrong server, or one that never ends) is cut off and counts as a failure.
inline constexpr std::size_t kHttpBodyCap = 1024 * 1024;

/// The most bytes around the body that Get accepts in one call: the status and header lines of
/// every reply on the way (redirections and interim replies included), and the size lines and
/// trailer of a chunked body. A server that sends more (header lines without end) fails the
/// call as a body over the cap does. Real replies need a few hundred bytes.
inline constexpr std::size_t kHttpHeadCap = 64 * 1024;

/// The most bytes Get takes from the network at one time, so what it reads past a cap before
/// it stops is at most this much.
inline constexpr std::size_t kHttpReadBytes = 16 * 1024;

/// The framework's HTTP client: one synchronous GET at a time, HTTP/1.1 over a connection of
/// its own that it closes when the reply is complete.
class HTTPSocket {
public:
    /// Fetches `address` (http or https) and returns the reply body, whatever the HTTP status
    /// (a 404 page is returned as it came). Follows up to 10 redirections, never from https to
    /// http. Returns "" when the address is malformed or not http(s) (at once, without a
    /// request), when the connection fails, when no complete reply came within
    /// `timeoutSeconds` (a value of 0 or less means 60), when the body grows beyond
    /// `maxBodyBytes` (a cut body could read as a valid but wrong description), and when what
    /// comes around the body grows beyond kHttpHeadCap. So a call reads at most kHttpHeadCap +
    /// `maxBodyBytes` + kHttpReadBytes bytes, whatever the server sends.
    ///
    /// Blocks in a nested event loop, so timers and repaints go on; user input is held back
    /// until it returns. The time-out runs on the timer driver (tests move it by hand).
    /// Without an application object it returns "".
    std::string Get(const std::string& address, int timeoutSeconds,
                    std::size_t maxBodyBytes = kHttpBodyCap);

    /// The bytes the last Get read from the network, every reply on its way counted.
    std::uint64_t BytesRead() const noexcept { return m_bytesRead; }

private:
    std::uint64_t m_bytesRead = 0;
};

/// False when MALVOREN_OFFLINE=1, else true: the tool asks before every update check.
bool IsConnected();

/// The update server's address (scheme, host and port, no trailing "/"): MALVOREN_UPDATE_URL
/// when set, else the tool's own server.
std::string UpdateServerAddress();
/// The address of `path` ("/Malvoren/version.txt") on the update server.
std::string UpdateAddress(const std::string& path);

}  // namespace platform
