#include "platform/network/http_socket.h"

#include "platform/base/dispatch.h"
#include "platform/base/timer.h"
#include "platform/network/curl_library.h"
#include "platform/network/tls_records.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Where the tool looks for its update description unless MALVOREN_UPDATE_URL says otherwise.
// The ".invalid" domain never resolves, so a build without a real server finds no update.
constexpr const char* kDefaultUpdateServer = "http://updates.malvoren.invalid";

constexpr int kDefaultTimeoutSeconds = 60;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != Lower(prefix[i]))
            return false;
    }
    return true;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool IsSecure(std::string_view address) {
    return StartsWithIgnoringCase(address, "https://");
}

bool IsWebAddress(std::string_view address) {
    return StartsWithIgnoringCase(address, "http://") || IsSecure(address);
}

/// The status code of an HTTP status line ("HTTP/1.1 404 Not Found" gives 404), 0 when none.
int StatusOf(std::string_view line) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || line.size() < blank + 4)
        return 0;
    return std::atoi(std::string(line.substr(blank + 1, 3)).c_str());
}

// The names of the variables that name a proxy, for the one the library says it takes (it says
// so of no_proxy as well, which names none).
constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                           "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};

bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

}  // namespace

/// One Get on curl's multi interface, driven by the main loop: curl names the sockets it waits
/// on and when it wants to be woken, and socket notifiers and a timer call it back. Nothing
/// blocks, so the windows stay live while it runs, and ending it is dropping it.
class HTTPSocket::Transfer {
public:
    Transfer(HTTPSocket& owner, const CurlLibrary& curl, std::size_t maxBodyBytes)
        : m_owner(owner)
        , m_curl(curl)
        , m_maxBody(maxBodyBytes) {
        m_curlTimer.setSingleShot(true);
        QObject::connect(&m_curlTimer, &QTimer::timeout, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
        m_deadline.Action = [this] {
            End(HttpFailure::TimedOut, "no complete reply within " +
                                           std::to_string(m_deadline.Period() / 1000) + " seconds");
        };
        m_stall.SetPeriod(kHttpStallSeconds * 1000);
        m_stall.Action = [this] {
            End(HttpFailure::TimedOut, "the server stopped answering: no byte for " +
                                           std::to_string(kHttpStallSeconds) +
                                           " seconds once its answer had begun");
        };
    }

    ~Transfer() {
        // Curl reports the sockets it drops while it is taken down; the watches are still here.
        if (m_multi && m_easy)
            m_curl.multi_remove_handle(m_multi, m_easy);
        if (m_easy)
            m_curl.easy_cleanup(m_easy);
        if (m_multi)
            m_curl.multi_cleanup(m_multi);
        for (auto& [socket, watch] : m_watches) {
            delete watch.read;
            delete watch.write;
        }
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void Start(const std::string& address, int timeoutSeconds, const std::string& authorities) {
        m_multi = m_curl.multi_init();
        m_easy = m_curl.easy_init();
        if (!m_multi || !m_easy) {
            End(HttpFailure::Network, "the HTTP library could not start a transfer");
            return;
        }
        if (!SetUp(authorities)) {
            End(HttpFailure::Network, "the HTTP library refused the option " + m_refusedOption);
            return;
        }
        m_deadline.SetPeriod((timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds) * 1000);
        m_deadline.SetMode(Timer::kModeSingle);
        Request(address);
    }

    std::uint64_t BytesRead() const noexcept { return m_wire; }

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

// Each option's name beside it, for the reason when the library refuses one.
#define MALVOREN_MULTI_OPTION(option, value) MultiOption(option, value, #option)
#define MALVOREN_OPTION(option, value) Option(option, value, #option)

    /// Sets the transfer's options; false, with the first refused option noted, when the
    /// library refuses one the client relies on.
    bool SetUp(const std::string& authorities) {
        bool ok = MALVOREN_MULTI_OPTION(CURLMOPT_SOCKETFUNCTION, &Transfer::OnSocket);
        ok = ok && MALVOREN_MULTI_OPTION(CURLMOPT_SOCKETDATA, this);
        ok = ok && MALVOREN_MULTI_OPTION(CURLMOPT_TIMERFUNCTION, &Transfer::OnTimer);
        ok = ok && MALVOREN_MULTI_OPTION(CURLMOPT_TIMERDATA, this);

        ok = ok && MALVOREN_OPTION(CURLOPT_NOSIGNAL, 1L);
        // Ending a transfer whose name lookup still runs (a train's failing network) would
        // otherwise wait for the lookup's thread: the window the user closes must go at once.
        // Only a library that knows the option is asked for it; an older one keeps that wait.
        if (m_curl.version >= kQuickExitCurl)
            ok = ok && MALVOREN_OPTION(CURLOPT_QUICK_EXIT, 1L);
        ok = ok && MALVOREN_OPTION(CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirections are followed here, one transfer each, so that each hop's scheme is
        // checked and its body counts against the cap around the bodies.
        ok = ok && MALVOREN_OPTION(CURLOPT_FOLLOWLOCATION, 0L);
        ok = ok && MALVOREN_OPTION(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        ok = ok && MALVOREN_OPTION(CURLOPT_USERAGENT, "Malvoren");
        // No compression is asked for, and none that a server sends anyway is undone: the body
        // read is the body counted, and a small reply cannot unpack into a huge one.
        ok = ok && MALVOREN_OPTION(CURLOPT_HTTP_CONTENT_DECODING, 0L);
        ok = ok && MALVOREN_OPTION(CURLOPT_CONNECTTIMEOUT, static_cast<long>(kHttpConnectSeconds));
        // No stall bound of curl's: it counts from the request on, so a server that takes 40 s
        // to begin its answer would be given up. Ours (m_stall) starts with the answer.
        // A reply that announces a longer body is refused before the body comes.
        ok = ok && MALVOREN_OPTION(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBody));
        ok = ok && MALVOREN_OPTION(CURLOPT_BUFFERSIZE, static_cast<long>(kHttpReadBytes));
        ok = ok && MALVOREN_OPTION(CURLOPT_SSL_VERIFYPEER, 1L);
        ok = ok && MALVOREN_OPTION(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!authorities.empty()) {
            ok = ok && MALVOREN_OPTION(CURLOPT_CAINFO, authorities.c_str());
            ok = ok && MALVOREN_OPTION(CURLOPT_CAPATH, nullptr);
            ok = ok && MALVOREN_OPTION(CURLOPT_PROXY_CAINFO, authorities.c_str());
            ok = ok && MALVOREN_OPTION(CURLOPT_PROXY_CAPATH, nullptr);
        }
        // A proxy's answer to the tunnel request is no header of the server's: the header
        // lines read below are the server's own.
        ok = ok && MALVOREN_OPTION(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        ok = ok && MALVOREN_OPTION(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        ok = ok && MALVOREN_OPTION(CURLOPT_HEADERDATA, this);
        ok = ok && MALVOREN_OPTION(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        ok = ok && MALVOREN_OPTION(CURLOPT_WRITEDATA, this);
        // The debug stream is where curl shows the bytes as they came off the connection, the
        // framing of chunks included (what the cap around the bodies counts), the requests as
        // they went out (which tell a proxy's tunnel from the request to the server), and over
        // TLS the records that came (which tell data from the handshake, and TLS from none).
        ok = ok && MALVOREN_OPTION(CURLOPT_DEBUGFUNCTION, &Transfer::OnDebug);
        ok = ok && MALVOREN_OPTION(CURLOPT_DEBUGDATA, this);
        ok = ok && MALVOREN_OPTION(CURLOPT_VERBOSE, 1L);
        return ok;
    }

#undef MALVOREN_OPTION
#undef MALVOREN_MULTI_OPTION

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
    bool Took(const char* name, const char* refusal) {
        if (!refusal)
            return true;
        m_refusedOption = std::string(name) + " (" + refusal + ")";
        return false;
    }

    /// Sends the request for `address`: the first, or the next hop of a redirection, which
    /// waits for its own server's first byte as the first does.
    void Request(const std::string& address) {
        m_address = address;
        m_stall.SetMode(Timer::kModeOff);
        m_phase = Phase::Connecting;
        m_proxy.clear();
        m_tunnel = false;
        m_proxyStatus = 0;
        m_proxyVariable.clear();
        m_secureProxy = false;
        m_proxyAnswered = false;
        m_notTls = NotTlsFrom::Nobody;
        m_secure = IsSecure(address);
        m_answered = false;
        // Over a plain connection the bytes waiting on the socket are the answer's own; over
        // TLS they may be the handshake's (a session ticket comes after the request).
        m_peekable = !m_secure && !SecureProxyNamed();
        m_body.clear();
        m_kept = 0;
        NewReply();
        if (!Option(CURLOPT_URL, m_address.c_str(), "CURLOPT_URL")) {
            End(HttpFailure::Network, "the HTTP library refused the option " + m_refusedOption);
            return;
        }
        const CURLMcode added = m_curl.multi_add_handle(m_multi, m_easy);
        if (added != CURLM_OK)
            End(HttpFailure::Network,
                CurlErrorWords(static_cast<int>(added), m_curl.multi_strerror(added)));
    }

    /// Forgets what the previous reply on the way said about itself.
    void NewReply() {
        m_status = 0;
        m_encoding.clear();
        m_hasLocation = false;
        m_length.reset();
    }

    static int OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        static_cast<Transfer*>(self)->WatchSocket(socket, what);
        return 0;
    }

    void WatchSocket(curl_socket_t socket, int what) {
        if (what == CURL_POLL_REMOVE) {
            const auto found = m_watches.find(socket);
            if (found == m_watches.end())
                return;
            // The notifier may be the one whose signal runs now: it goes once that is over.
            for (QSocketNotifier* notifier : {found->second.read, found->second.write}) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
            m_watches.erase(found);
            return;
        }
        auto found = m_watches.find(socket);
        if (found == m_watches.end()) {
            Watch watch;
            watch.read = new QSocketNotifier(static_cast<qintptr>(socket), QSocketNotifier::Read);
            watch.write = new QSocketNotifier(static_cast<qintptr>(socket), QSocketNotifier::Write);
            QObject::connect(watch.read, &QSocketNotifier::activated,
                             [this, socket] { Act(socket, CURL_CSELECT_IN); });
            QObject::connect(watch.write, &QSocketNotifier::activated,
                             [this, socket] { Act(socket, CURL_CSELECT_OUT); });
            found = m_watches.emplace(socket, watch).first;
        }
        found->second.read->setEnabled(!m_ended && (what & CURL_POLL_IN) != 0);
        found->second.write->setEnabled(!m_ended && (what & CURL_POLL_OUT) != 0);
    }

    static int OnTimer(CURLM*, long timeoutMs, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        if (timeoutMs < 0)
            transfer->m_curlTimer.stop();
        else if (!transfer->m_ended)
            transfer->m_curlTimer.start(static_cast<int>(timeoutMs));
        return 0;
    }

    void Act(curl_socket_t socket, int events) {
        if (m_ended)
            return;
        if (events == CURL_CSELECT_IN)
            Peek(socket);
        int running = 0;
        m_curl.multi_socket_action(m_multi, socket, events, &running);
        int left = 0;
        while (!m_ended) {
            CURLMsg* message = m_curl.multi_info_read(m_multi, &left);
            if (!message)
                break;
            if (message->msg == CURLMSG_DONE)
                Done(message->data.result);
        }
    }

    /// Bytes waiting on a plain connection came, though the library may read them and refuse
    /// them without a word to its debug stream: no valid status line, a head with bare CR line
    /// ends, a line begun and never ended ("HTTP/1.1 20", "HTT" and a close).
    void Peek(curl_socket_t socket) {
        const bool answer = m_phase == Phase::Asked && m_peekable;
        const bool proxysAnswer = m_phase == Phase::Tunnel && m_proxyStatus == 0 && !m_secureProxy;
        if (!answer && !proxysAnswer)
            return;
        char byte = 0;
        if (::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0)
            return;
        if (proxysAnswer) {
            m_proxyAnswered = true;
            return;
        }
        m_answered = true;
        Heard();
    }

    /// A TLS record came, as the library's trace shows it.
    void Record(TlsRecords::Came came) {
        if (came == TlsRecords::Came::NotTls) {
            // Another protocol where the handshake's bytes should be. Before the proxy reached
            // over TLS has said anything, they are its own; else the server's at the end of
            // the connection or tunnel.
            const bool proxys = m_secureProxy && (m_phase == Phase::Connecting ||
                                                  (m_phase == Phase::Tunnel && m_proxyStatus == 0));
            if (proxys && m_proxy.empty())
                m_proxy = Peer();
            m_notTls = proxys ? NotTlsFrom::Proxy : NotTlsFrom::Server;
            return;
        }
        if (came != TlsRecords::Came::ApplicationData)
            return;
        // Inside one layer of TLS the records of data are the answer's, or the proxy's answer
        // to the tunnel request. Inside two (https by way of an https:// proxy) the outer
        // layer's data carries the inner one's handshake: no record tells the answer.
        if (m_phase == Phase::Asked && m_secure != m_secureProxy) {
            m_answered = true;
            Heard();
        } else if (m_phase == Phase::Tunnel && m_proxyStatus == 0 && m_secureProxy) {
            m_proxyAnswered = true;
        }
    }

    static int OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
        static_cast<Transfer*>(self)->Debug(type, std::string_view(data, size));
        return 0;
    }

    void Debug(curl_infotype type, std::string_view data) {
        if (type == CURLINFO_HEADER_OUT) {
            Sent(data);
        } else if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN) {
            m_wire += data.size();
            if (m_phase == Phase::Asked) {
                m_answered = true;
                Heard();
            } else if (m_phase == Phase::Tunnel) {
                m_proxyAnswered = true;
                if (StartsWithIgnoringCase(data, "HTTP/"))
                    m_proxyStatus = StatusOf(data);
            }
        } else if (type == CURLINFO_SSL_DATA_IN) {
            Record(m_tls.In(data));
        } else if (type == CURLINFO_SSL_DATA_OUT) {
            m_tls.Out(data);
        } else if (type == CURLINFO_TEXT) {
            // The library's word that a proxy serves this address, though none answered yet.
            // Only a name of ours is kept: nothing of the library's text reaches the log.
            constexpr std::string_view kUses = "Uses proxy env variable ";
            if (StartsWithIgnoringCase(data, kUses)) {
                const std::string_view rest = data.substr(kUses.size());
                const std::string_view name = rest.substr(0, rest.find(' '));
                for (const char* known : kProxyVariables) {
                    if (name == known) {
                        m_proxyVariable = known;
                        m_secureProxy = NamesSecureProxy(known);
                    }
                }
            }
        }
    }

    /// A request went out: the proxy's tunnel request (CONNECT), whose answer is the proxy's,
    /// or the request for the address, whose answer is the server's, or a forward proxy's in
    /// its place when the request names the whole address ("GET http://host/path").
    void Sent(std::string_view head) {
        if (StartsWithIgnoringCase(head, "CONNECT ")) {
            m_phase = Phase::Tunnel;
            m_tunnel = true;
            m_proxyStatus = 0;
            m_proxy = Peer();
        } else if (StartsWithIgnoringCase(head, "GET ")) {
            m_phase = Phase::Asked;
            const std::string_view target = head.substr(4);
            if (!m_tunnel && IsWebAddress(target))
                m_proxy = Peer();
        }
    }

    /// The address and port of the connection's other end ("127.0.0.1:3128", "[::1]:3128").
    std::string Peer() const {
        char* ip = nullptr;
        long port = 0;
        if (m_curl.easy_getinfo(m_easy, CURLINFO_PRIMARY_IP, &ip) != CURLE_OK || !ip || !*ip)
            return "an unknown address";
        m_curl.easy_getinfo(m_easy, CURLINFO_PRIMARY_PORT, &port);
        const std::string host = std::strchr(ip, ':') ? "[" + std::string(ip) + "]" : ip;
        return host + ":" + std::to_string(port);
    }

    /// A byte of the server's answer came: the stall bound counts from now.
    void Heard() {
        if (m_ended)
            return;
        if (m_stall.Mode() == Timer::kModeSingle)
            m_stall.Reset();
        else
            m_stall.SetMode(Timer::kModeSingle);
    }

    /// False, with the failure noted, once what came around the bodies passes its cap.
    bool AroundWithinCap() {
        if (m_wire - m_kept <= kHttpHeadCap)
            return true;
        Abort(HttpFailure::HeadTooLong,
              "more than " + std::to_string(kHttpHeadCap) + " bytes came around the body");
        return false;
    }

    static std::size_t OnHeader(char* data, std::size_t, std::size_t size, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        return transfer->Header(std::string_view(data, size)) ? size : 0;
    }

    bool Header(std::string_view line) {
        if (!AroundWithinCap())
            return false;
        if (StartsWithIgnoringCase(line, "HTTP/")) {
            NewReply();
            m_inHead = true;
            m_status = StatusOf(line);
            return true;
        }
        if (TrimBlanks(line).empty()) {
            m_inHead = false;
            return true;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            return true;
        const std::string_view name = TrimBlanks(line.substr(0, colon));
        const std::string_view value = TrimBlanks(line.substr(colon + 1));
        if (name.size() == 8 && StartsWithIgnoringCase(name, "location")) {
            m_hasLocation = m_hasLocation || !value.empty();
        } else if (name.size() == 16 && StartsWithIgnoringCase(name, "content-encoding")) {
            m_encoding = std::string(value);
        } else if (name.size() == 14 && StartsWithIgnoringCase(name, "content-length")) {
            // Curl reads "2x" as 2 and takes the last of two lengths; a reply whose length is
            // in doubt is no reply to trust.
            if (!AllDigits(value) || (m_length && *m_length != value)) {
                Abort(HttpFailure::Network,
                      "the reply's length is unclear: a Content-Length that is no number, or "
                      "two that disagree");
                return false;
            }
            m_length = std::string(value);
        }
        return true;
    }

    static std::size_t OnBody(char* data, std::size_t, std::size_t size, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        return transfer->Body(data, size) ? size : 0;
    }

    bool Body(const char* data, std::size_t size) {
        // The body of a redirection is never read: it counts as what comes around the body.
        if (m_status / 100 == 3 && m_hasLocation)
            return AroundWithinCap();
        if (size > m_maxBody - m_body.size()) {
            Abort(HttpFailure::BodyTooLong, BodyCapPassed());
            return false;
        }
        m_body.append(data, size);
        m_kept += size;
        return AroundWithinCap();
    }

    std::string BodyCapPassed() const {
        return "the body passed its cap of " + std::to_string(m_maxBody) + " bytes";
    }

    /// Notes why a callback stops the transfer; curl then ends it with a write error.
    void Abort(HttpFailure failure, std::string reason) {
        if (m_abort != HttpFailure::None)
            return;
        m_abort = failure;
        m_abortReason = std::move(reason);
    }

    void Done(CURLcode code) {
        if (m_abort != HttpFailure::None) {
            End(m_abort, m_abortReason);
            return;
        }
        if (code != CURLE_OK) {
            // Once the request went out, these two are the library's codes for bytes that came
            // and made no reply: an answer without a valid status line (which it would read as
            // HTTP/0.9 and refuses) or a head it cannot read. Over TLS and through a tunnel no
            // peek sees those bytes, and the code is the only word of them.
            if (m_phase == Phase::Asked &&
                (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_WEIRD_SERVER_REPLY))
                m_answered = true;
            std::string reason = CurlErrorWords(static_cast<int>(code), m_curl.easy_strerror(code));
            HttpFailure failure = HttpFailure::Network;
            if (code == CURLE_OUT_OF_MEMORY && m_inHead) {
                // What curl 7.88 says when one header line passes its limit of 100 KiB, a
                // line our cap never sees: it counts whole lines.
                failure = HttpFailure::HeadTooLong;
                reason = "a header line passed the HTTP library's limit (" + reason + ")";
            } else if (code == CURLE_OPERATION_TIMEDOUT) {
                failure = HttpFailure::TimedOut;
            } else if (code == CURLE_FILESIZE_EXCEEDED) {
                // The announced length passed the cap, before the body came.
                failure = HttpFailure::BodyTooLong;
                reason = BodyCapPassed() + " (" + reason + ")";
            }
            long tunnelStatus = 0;
            if (m_tunnel &&
                m_curl.easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &tunnelStatus) == CURLE_OK &&
                tunnelStatus != 0)
                m_proxyStatus = static_cast<int>(tunnelStatus);
            // No proxy answered, but the library was on its way to one: say which.
            if (m_proxy.empty() && !m_proxyVariable.empty())
                reason += " (by way of the proxy that " + m_proxyVariable + " names)";
            End(failure, std::move(reason));
            return;
        }
        long status = 0;
        m_curl.easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
        m_status = static_cast<int>(status);
        char* next = nullptr;
        m_curl.easy_getinfo(m_easy, CURLINFO_REDIRECT_URL, &next);
        if (m_status / 100 == 3 && next) {
            Redirect(next);
            return;
        }
        End(HttpFailure::None, {});
    }

    void Redirect(std::string next) {
        if (++m_redirects > kHttpMaxRedirects) {
            End(HttpFailure::Redirection,
                "more than " + std::to_string(kHttpMaxRedirects) + " redirections");
            return;
        }
        if (!IsWebAddress(next)) {
            End(HttpFailure::Redirection,
                "redirected to an address that is not http(s): " + AddressForLog(next));
            return;
        }
        // A redirection from https to http would hand the reply to anyone on the way.
        if (m_secure && !IsSecure(next)) {
            End(HttpFailure::Redirection, "redirected from https to http: " + AddressForLog(next));
            return;
        }
        m_curl.multi_remove_handle(m_multi, m_easy);
        Request(next);
    }

    void End(HttpFailure failure, std::string reason) {
        if (m_ended)
            return;
        m_ended = true;
        m_deadline.SetMode(Timer::kModeOff);
        m_stall.SetMode(Timer::kModeOff);
        m_curlTimer.stop();
        for (auto& [socket, watch] : m_watches) {
            watch.read->setEnabled(false);
            watch.write->setEnabled(false);
        }
        HttpReply reply;
        reply.failure = failure;
        reply.status = m_status;
        reply.encoding = m_encoding;
        reply.proxy = m_proxy;
        reply.tunnel = m_tunnel;
        reply.proxyStatus = m_proxyStatus;
        reply.answered = m_answered;
        reply.proxyAnswered = m_proxyAnswered;
        reply.notTls = m_notTls;
        if (failure != HttpFailure::None) {
            const std::string who = AnsweredBy(reply);
            if (!who.empty())
                reason += " (" + who + ")";
        }
        reply.reason = std::move(reason);
        if (failure == HttpFailure::None)
            reply.body = std::move(m_body);
        m_owner.Finish(std::move(reply));
    }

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

    // Where the current hop stands: what the bytes that come are an answer to.
    enum class Phase {
        Connecting,  // nothing sent yet (name lookup, connection, secure handshake)
        Tunnel,      // the tunnel request went to the proxy: what comes is the proxy's
        Asked,       // the request went out: what comes is the server's answer
    };
    Phase m_phase = Phase::Connecting;
    std::string m_proxy;  // the proxy of the current hop, "host:port"
    bool m_tunnel = false;
    int m_proxyStatus = 0;
    std::string m_proxyVariable;   // the variable whose proxy the library named
    bool m_secureProxy = false;    // that proxy is reached over TLS
    bool m_proxyAnswered = false;  // a byte of the proxy's answer to the tunnel request came
    NotTlsFrom m_notTls = NotTlsFrom::Nobody;
    TlsRecords m_tls;  // the connection's records, kept over the hops that reuse it

    std::string m_address;
    bool m_secure = false;
    bool m_answered = false;  // a byte of an answer to the request came
    bool m_peekable = false;  // the connection is plain, so its waiting bytes are the answer's
    int m_redirects = 0;
    std::uint64_t m_wire = 0;  // bytes off the connection, every reply counted
    std::uint64_t m_kept = 0;  // of them, the body's bytes kept

    int m_status = 0;
    bool m_hasLocation = false;
    std::string m_encoding;
    bool m_inHead = false;  // between a reply's status line and the end of its head
    std::optional<std::string> m_length;
    std::string m_body;

    HttpFailure m_abort = HttpFailure::None;
    std::string m_abortReason;
    bool m_ended = false;
};

bool HttpReply::Unreadable() const noexcept {
    return status == 0 &&
           (answered || (proxyAnswered && proxyStatus == 0) || notTls != NotTlsFrom::Nobody);
}

HTTPSocket::HTTPSocket()
    : m_alive(std::make_shared<bool>(true)) {
}

HTTPSocket::~HTTPSocket() {
    Cancel();
}

void HTTPSocket::Get(const std::string& address, int timeoutSeconds, Done done,
                     std::size_t maxBodyBytes) {
    Cancel();
    m_bytesRead = 0;
    if (!QCoreApplication::instance())
        return;
    m_done = std::move(done);
    // Refused before the library sees anything: what it cannot take apart whole it would
    // read its own way, send a fragment of a password to the name resolver, and quote in its
    // words.
    std::optional<std::string> refusal = AddressRefusal(address);
    HttpFailure failure = HttpFailure::Address;
    if (!refusal) {
        refusal = ProxyRefusal();
        failure = HttpFailure::Proxy;
    }
    if (refusal) {
        HttpReply reply;
        reply.failure = failure;
        reply.reason = std::move(*refusal);
        Finish(std::move(reply));
        return;
    }
    const CurlLoad& curl = Curl();
    if (!curl.library) {
        HttpReply reply;
        reply.failure = HttpFailure::Network;
        reply.reason = curl.problem;
        Finish(std::move(reply));
        return;
    }
    m_transfer = std::make_unique<Transfer>(*this, *curl.library, maxBodyBytes);
    m_transfer->Start(address, timeoutSeconds, m_authorities);
}

void HTTPSocket::Cancel() noexcept {
    ++m_generation;
    m_transfer.reset();
    m_done = nullptr;
}

std::uint64_t HTTPSocket::BytesRead() const noexcept {
    return m_transfer ? m_transfer->BytesRead() : m_bytesRead;
}

bool HTTPSocket::Pending() const noexcept {
    return static_cast<bool>(m_done);
}

void HTTPSocket::Finish(HttpReply reply) {
    if (m_transfer)
        m_bytesRead = m_transfer->BytesRead();
    // Delivered from the loop, never from inside curl or the caller's Get: the caller may
    // start the next Get, show a modal dialog or drop this socket from its `done`.
    const std::weak_ptr<bool> alive = m_alive;
    const std::uint64_t generation = m_generation;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, generation, reply = std::move(reply)]() mutable {
            if (alive.expired() || generation != m_generation)
                return;
            m_transfer.reset();
            Done done = std::move(m_done);
            m_done = nullptr;
            if (done)
                Dispatch([&] { done(std::move(reply)); });
        },
        Qt::QueuedConnection);
}

bool IsConnected() {
    const char* offline = std::getenv("MALVOREN_OFFLINE");
    return !(offline && std::strcmp(offline, "1") == 0);
}

std::string UpdateServerAddress() {
    const char* configured = std::getenv("MALVOREN_UPDATE_URL");
    std::string address = configured && *configured ? configured : kDefaultUpdateServer;
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

std::string UpdateAddress(const std::string& path) {
    if (!path.empty() && path.front() != '/')
        return UpdateServerAddress() + "/" + path;
    return UpdateServerAddress() + path;
}

}  // namespace platform
