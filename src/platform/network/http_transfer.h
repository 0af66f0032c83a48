#pragma once

#include "platform/base/timer.h"
#include "platform/network/curl_library.h"
#include "platform/network/http_socket.h"

#include <curl/curl.h>

#include <QSocketNotifier>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// One Get's transfer on libcurl, the inside of HTTPSocket. Internal to the network module.

namespace platform {

namespace http {

/// True when `text` begins with `prefix`, ASCII letters in either case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
/// True when `address` begins with "https://", in either case.
bool IsSecure(std::string_view address);
/// True when `address` begins with "http://" or "https://", in either case.
bool IsWebAddress(std::string_view address);

}  // namespace http

/// One Get on curl's multi interface, driven by the main loop: curl names the sockets it waits
/// on and when it wants to be woken, and socket notifiers and a timer call it back. Nothing
/// blocks, so the windows stay live while it runs, and ending it is dropping it.
class HTTPSocket::Transfer {
public:
    Transfer(HTTPSocket& owner, const CurlLibrary& curl, std::size_t maxBodyBytes);

    ~Transfer();

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void Start(const std::string& address, int timeoutSeconds, const std::string& authorities);

    std::uint64_t BytesRead() const noexcept { return m_wire; }

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    // Setting up, sending, and the loop's calls into curl (http_transfer.cpp).

    /// Sets the transfer's options; false, with the first refused option noted, when the
    /// library refuses one the client relies on.
    bool SetUp(const std::string& authorities);

    template <typename Value>
    bool Option(CURLoption option, Value value, const char* name) {
        const CURLcode code = m_curl.easy_setopt(m_easy, option, value);
        return Took(name, code == CURLE_OK ? nullptr : m_curl.easy_strerror(code));
    }

    template <typename Value>
    bool MultiOption(CURLMoption option, Value value, const char* name) {
        const CURLMcode code = m_curl.multi_setopt(m_multi, option, value);
        return Took(name, code == CURLM_OK ? nullptr : m_curl.multi_strerror(code));
    }

    /// True when the library took the option `name`; else notes it with the library's words.
    bool Took(const char* name, const char* refusal);

    /// Sends the request for `address`: the first, or the next hop of a redirection, which
    /// waits for its own server's first byte as the first does.
    void Request(const std::string& address);

    /// Forgets what the previous reply on the way said about itself.
    void NewReply();

    /// The address a redirection leads to, as `curl -L` takes its Location: resolved against
    /// the current address and with blanks and other bytes an address cannot hold
    /// %-encoded; empty when the library cannot make one of it.
    std::string NextAddress(const std::string& location) const;

    static int OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*);

    void WatchSocket(curl_socket_t socket, int what);

    static int OnTimer(CURLM*, long timeoutMs, void* self);

    void Act(curl_socket_t socket, int events);

    // What the connection and curl's callbacks show, and the caps (http_transfer_reading.cpp).

    static int OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self);

    void Debug(curl_infotype type, std::string_view data);

    /// A request went out, as the library's trace shows it: the proxy's tunnel request
    /// (CONNECT), or the request for the address through a forward proxy when it names the
    /// whole address ("GET http://host/path"). It says only whom the log names; what came and
    /// when is told by the callbacks and the library's codes.
    void Sent(std::string_view head);

    /// The address and port of the connection's other end ("127.0.0.1:3128", "[::1]:3128").
    std::string Peer() const;

    /// A byte of the server's answer came, handed over as a header line or body: the stall
    /// bound counts from now.
    void Heard();

    /// True once the library has gone on to the request for the address (its pre-transfer
    /// time is set): what the connection, a proxy's tunnel and the handshakes needed is done.
    bool RequestSent() const;

    /// False, with the failure noted, once what came around the bodies passes its cap.
    bool AroundWithinCap();

    static std::size_t OnHeader(char* data, std::size_t, std::size_t size, void* self);

    bool Header(std::string_view line);

    static std::size_t OnBody(char* data, std::size_t, std::size_t size, void* self);

    bool Body(const char* data, std::size_t size);

    std::string BodyCapPassed() const;

    /// Notes why a callback stops the transfer; curl then ends it with a write error.
    void Abort(HttpFailure failure, std::string reason);

    // How the transfer ends, and the reason it gives (http_transfer_end.cpp).

    void Done(CURLcode code);

    /// Reads what the library can say of a failed hop: the proxy's answer to the tunnel
    /// request, and whether bytes of an answer came that made no line, or it cannot tell.
    void NoteWhatCame();

    void Redirect(std::string next);

    void End(HttpFailure failure, std::string reason);

    HTTPSocket& m_owner;
    const CurlLibrary m_curl;
    const std::size_t m_maxBody;
    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    std::map<curl_socket_t, Watch> m_watches;
    QTimer m_curlTimer;  // curl's own time-outs run on the real clock
    Timer m_deadline;    // the caller's, on the timer driver
    Timer m_stall;       // the pause allowed once the answer has begun, on the timer driver
    std::string m_refusedOption;

    // What the trace said of the current hop's proxy, for the log's words only.
    std::string m_proxy;  // the proxy of the current hop, "host:port"
    bool m_tunnel = false;
    int m_proxyStatus = 0;
    std::string m_proxyVariable;   // the variable whose proxy the library named
    bool m_proxyAnswered = false;  // bytes of the proxy's answer to the tunnel request came

    std::string m_address;
    bool m_secure = false;
    bool m_answered = false;   // a byte of an answer to the request came
    bool m_undecided = false;  // ended after the request, before any line, without a word
    int m_redirects = 0;
    std::uint64_t m_wire = 0;  // bytes off the connection, every reply counted
    std::uint64_t m_kept = 0;  // of them, the body's bytes kept

    int m_status = 0;
    std::optional<std::string> m_location;  // the reply's Location, as it came
    std::string m_encoding;
    bool m_inHead = false;  // between a reply's status line and the end of its head
    std::optional<std::string> m_length;
    std::string m_body;

    CURLcode m_code = CURLE_OK;  // the library's code for the hop's end, when it ended it
    HttpFailure m_abort = HttpFailure::None;
    std::string m_abortReason;
    bool m_ended = false;
};

}  // namespace platform
