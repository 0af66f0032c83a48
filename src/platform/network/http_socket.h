#pragma once

#include "platform/network/http_words.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The largest reply body Get accepts unless its caller gives a cap of its own: a reply above
/// it (a wrong server, or one that never ends) is cut off and counts as a failure.
inline constexpr std::size_t kHttpBodyCap = 1024 * 1024;

/// The most bytes around the body that Get accepts in one call: the status and header lines of
/// every reply on the way (redirections and interim replies included), the bodies of the
/// redirections, and the framing of a chunked body. A server that sends more (header lines
/// without end) fails the call. Real replies need a few hundred bytes.
inline constexpr std::size_t kHttpHeadCap = 64 * 1024;

/// The most bytes the client takes from the network at one time, so what it reads past a cap
/// before it stops is at most this much.
inline constexpr std::size_t kHttpReadBytes = 16 * 1024;

/// How many redirections one Get follows.
inline constexpr int kHttpMaxRedirects = 10;

/// The time-outs are one rule: the caller's whole time-out bounds the call, however slowly the
/// reply comes; within it, reaching the server (name lookup, TCP, TLS handshake, a proxy's
/// tunnel) may take kHttpConnectSeconds, and once the server has begun to answer, a pause of
/// kHttpStallSeconds without a byte ends the call. Before its first byte a server may take the
/// whole time-out to answer: a busy server that answers late still answers. Only the server's
/// own answer to the request starts the pause's count, as the library hands it over (a status
/// or header line, a byte of the body), the same over HTTP/1.1 and HTTP/2: a proxy's answer to
/// the tunnel request ("200 Connection established") does not, nor HTTP/2's settings, nor a
/// line begun and never ended, and each redirection's next request waits for its server's
/// first line anew.
inline constexpr int kHttpConnectSeconds = 20;
inline constexpr int kHttpStallSeconds = 30;

/// Why a Get gave no body.
enum class HttpFailure {
    None,         // a complete reply came, whatever its status
    Address,      // not an http(s) address, or one that cannot be taken apart whole: nothing
                  // was sent
    Proxy,        // a proxy variable curl reads cannot be taken apart whole: nothing was sent
    Network,      // no name, no connection, a refused certificate, a broken or malformed reply
    TimedOut,     // the whole time-out, the connect time-out or the stall bound passed
    BodyTooLong,  // the body passed the caller's cap
    HeadTooLong,  // what comes around the body passed kHttpHeadCap
    Redirection,  // too many redirections, or one to another scheme or from https to http
};

/// The outcome of a Get.
struct HttpReply {
    HttpFailure failure = HttpFailure::None;
    /// The status of the last answer to the request that came, 0 when none came (a 404 page
    /// is a complete reply). Over plain http through a forward proxy (`proxy` set, `tunnel`
    /// false) the proxy may have given it in the server's place; a proxy's answer to a tunnel
    /// request is never this status, but `proxyStatus`.
    int status = 0;
    /// The body when the reply is complete, else empty.
    std::string body;
    /// Why the call failed, in words for the debug log, all formed by the client itself: the
    /// library's error code and its fixed name for it (never the library's text of the
    /// failure, which can quote an address or a proxy variable), the cap passed, the refused
    /// redirection or address, the proxy variable refused, and who answered with what
    /// (AnsweredBy), every address in it as AddressForLog shows it. Empty on success.
    std::string reason;
    /// The last reply's Content-Encoding ("gzip"), empty when it named none: such a body is
    /// kept packed as it came.
    std::string encoding;
    /// The proxy the last request went by, as the address and port connected to
    /// ("127.0.0.1:3128", never a user's name or password); empty when the request went to the
    /// server itself (or by a SOCKS proxy, which never answers in the server's place).
    std::string proxy;
    /// True when `proxy` opened a tunnel to the server (https), false when it carried the
    /// request itself (plain http).
    bool tunnel = false;
    /// The proxy's answer to the tunnel request (200 when it opened the tunnel), 0 when none.
    int proxyStatus = 0;
    /// True when bytes of an answer to the request came back, from the server or from a
    /// forward proxy in its place, whether or not they made a reply: a status or header line or
    /// a byte of the body that the library handed over, or the library's code for bytes that
    /// made no status line (an answer it would read as HTTP/0.9, a malformed one). Only what
    /// the library reads as HTTP counts, the same over HTTP/1.1 and HTTP/2, TLS or none: never
    /// the TLS or HTTP/2 framing around it (the server's HTTP/2 settings are no answer). A
    /// proxy's answer to its tunnel request is none.
    bool answered = false;
    /// True when a request went out (the request for the address, or a tunnel request that no
    /// byte of an answer is known to have answered) and the transfer ended before any line of
    /// its answer came, in a way from which the library cannot tell whether anything was sent
    /// back: a connection closed or broken (curl's codes 52, 56, 16, 92), or the time-out. Bytes
    /// that begin a line and never end it ("HTT" and a close) end so, and so does silence; the
    /// log says the library cannot tell, the window that it could not contact the server.
    bool undecided = false;
    /// True when bytes came from the proxy in answer to the tunnel request, whether or not they
    /// made a status line: with `proxyStatus` 0, they made none.
    bool proxyAnswered = false;
    /// The address of the request the call ended on, as asked: after redirections, the last
    /// hop's (the one whose failure `reason` tells), empty when no request was made.
    std::string address;
    /// The HTTP library the call ran on, as the log names it ("libcurl-gnutls.so.4 (libcurl
    /// 7.88.1, GnuTLS/3.7.9)": its file, version and TLS library, never any text of the
    /// library's that could quote an address); empty when none served (a refusal before any
    /// request, or no library loaded).
    std::string library;

    bool Ok() const noexcept { return failure == HttpFailure::None; }
    /// True when no answer with a status came but something answered all the same, in a way
    /// that cannot be read: bytes of an answer without a valid status line, or a proxy's
    /// answer to the tunnel request without one. An `undecided` end is not: nothing is known
    /// to have come.
    bool Unreadable() const noexcept;
};

/// The framework's HTTP client: one GET at a time on libcurl, run on the main event loop
/// beside everything else, so that no window waits for it. The library is loaded by the first
/// Get, never at start-up; without it every Get fails (HttpFailure::Network) and says why. Proxies
/// come from the environment (http_proxy, https_proxy, all_proxy, no_proxy) as curl reads them,
/// each refused before any request when it cannot be taken apart whole, and certificates are
/// verified against the system's store.
class HTTPSocket {
public:
    using Done = std::function<void(HttpReply reply)>;

    HTTPSocket();
    /// Ends a pending Get; its `done` never runs.
    ~HTTPSocket();
    HTTPSocket(const HTTPSocket&) = delete;
    HTTPSocket& operator=(const HTTPSocket&) = delete;

    /// Starts fetching `address` (http or https) and returns at once; `done` runs later on the
    /// main loop, never inside Get, with the reply or the reason of its failure. A pending Get
    /// is ended first. Follows up to kHttpMaxRedirects redirections, never from https to http.
    /// Fails without a request when the address is not http(s) or cannot be taken apart whole
    /// (TakeApart), or when a proxy variable that curl reads cannot (ProxyRefusal); when no
    /// complete reply came within `timeoutSeconds` (0 or less means 60; it runs on the timer
    /// driver, which tests move by hand), when the body grows beyond `maxBodyBytes` (a cut body
    /// could read as a valid but wrong description), and when what comes around it grows
    /// beyond kHttpHeadCap. Without an application object nothing happens and `done` never
    /// runs.
    void Get(const std::string& address, int timeoutSeconds, Done done,
             std::size_t maxBodyBytes = kHttpBodyCap);

    /// Ends a pending Get at once, closing its connection; its `done` never runs.
    void Cancel() noexcept;
    /// True from Get until its `done` runs or it is cancelled.
    bool Pending() const noexcept;

    /// The bytes the last Get took from the network around and in the bodies, every reply on
    /// its way counted; while it runs, those so far.
    std::uint64_t BytesRead() const noexcept;

    /// Trusts only the authorities in the PEM file `path` instead of the system's store, for the
    /// server and for a proxy reached over TLS, from the next Get on (tests give the one that
    /// signed their own servers' certificates).
    void SetCertificateAuthorities(std::string path) { m_authorities = std::move(path); }

private:
    class Transfer;
    friend class Transfer;
    void Finish(HttpReply reply);

    std::unique_ptr<Transfer> m_transfer;
    Done m_done;
    std::uint64_t m_bytesRead = 0;
    std::uint64_t m_generation = 0;  // tells a stale delivery from the current Get's
    std::string m_authorities;
    std::shared_ptr<bool> m_alive;  // deliveries queued on the loop check it
};

/// The file names the HTTP library is loaded under, tried in order, from the next Get on: the
/// first that opens, has every function the client calls and is recent enough serves; one that
/// fails any of these is closed and the next is tried. Empty restores the usual ones
/// (libcurl.so.4, then libcurl-gnutls.so.4). For tests of a machine without the library.
void SetHttpLibraryNames(std::vector<std::string> names);

/// False when MALVOREN_OFFLINE=1, else true: the tool asks before every update check.
bool IsConnected();

/// The update server's address (scheme, host and port, no trailing "/"): MALVOREN_UPDATE_URL
/// when set, else the tool's own server.
std::string UpdateServerAddress();
/// The address of `path` ("/Malvoren/version.txt") on the update server.
std::string UpdateAddress(const std::string& path);

}  // namespace platform
