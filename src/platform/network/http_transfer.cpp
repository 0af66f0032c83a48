#include "platform/network/http_transfer.h"

#include <QObject>

#include <string>

namespace platform {
namespace {

constexpr int kDefaultTimeoutSeconds = 60;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

}  // namespace

namespace http {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != Lower(prefix[i]))
            return false;
    }
    return true;
}

bool IsSecure(std::string_view address) {
    return StartsWithIgnoringCase(address, "https://");
}

bool IsWebAddress(std::string_view address) {
    return StartsWithIgnoringCase(address, "http://") || IsSecure(address);
}

}  // namespace http

using http::IsSecure;

HTTPSocket::Transfer::Transfer(HTTPSocket& owner, const CurlLibrary& curl, std::size_t maxBodyBytes)
    : m_owner(owner)
    , m_curl(curl)
    , m_maxBody(maxBodyBytes) {
    m_curlTimer.setSingleShot(true);
    QObject::connect(&m_curlTimer, &QTimer::timeout, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
    m_deadline.Action = [this] {
        End(HttpFailure::TimedOut,
            "no complete reply within " + std::to_string(m_deadline.Period() / 1000) + " seconds");
    };
    m_stall.SetPeriod(kHttpStallSeconds * 1000);
    m_stall.Action = [this] {
        End(HttpFailure::TimedOut, "the server stopped answering: no byte for " +
                                       std::to_string(kHttpStallSeconds) +
                                       " seconds once its answer had begun");
    };
}

HTTPSocket::Transfer::~Transfer() {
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

void HTTPSocket::Transfer::Start(const std::string& address, int timeoutSeconds,
                                 const std::string& authorities) {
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

// Each option's name beside it, for the reason when the library refuses one.
#define MALVOREN_MULTI_OPTION(option, value) MultiOption(option, value, #option)
#define MALVOREN_OPTION(option, value) Option(option, value, #option)

bool HTTPSocket::Transfer::SetUp(const std::string& authorities) {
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
    // framing of chunks included (what the cap around the bodies counts), and the requests as
    // they went out (which name the proxy that carried them for the log). Whether and when the
    // server answered is never read from it: its shapes differ between the library's builds
    // and between HTTP/1.1 and HTTP/2, and the callbacks and codes say it the same way in all.
    ok = ok && MALVOREN_OPTION(CURLOPT_DEBUGFUNCTION, &Transfer::OnDebug);
    ok = ok && MALVOREN_OPTION(CURLOPT_DEBUGDATA, this);
    ok = ok && MALVOREN_OPTION(CURLOPT_VERBOSE, 1L);
    return ok;
}

#undef MALVOREN_OPTION
#undef MALVOREN_MULTI_OPTION

bool HTTPSocket::Transfer::Took(const char* name, const char* refusal) {
    if (!refusal)
        return true;
    m_refusedOption = std::string(name) + " (" + refusal + ")";
    return false;
}

void HTTPSocket::Transfer::Request(const std::string& address) {
    m_address = address;
    m_stall.SetMode(Timer::kModeOff);
    m_proxy.clear();
    m_tunnel = false;
    m_proxyStatus = 0;
    m_proxyVariable.clear();
    m_proxyAnswered = false;
    m_secure = IsSecure(address);
    m_answered = false;
    m_undecided = false;
    m_code = CURLE_OK;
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

void HTTPSocket::Transfer::NewReply() {
    m_status = 0;
    m_encoding.clear();
    m_location.reset();
    m_length.reset();
}

int HTTPSocket::Transfer::OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
    static_cast<Transfer*>(self)->WatchSocket(socket, what);
    return 0;
}

void HTTPSocket::Transfer::WatchSocket(curl_socket_t socket, int what) {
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

int HTTPSocket::Transfer::OnTimer(CURLM*, long timeoutMs, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    if (timeoutMs < 0)
        transfer->m_curlTimer.stop();
    else if (!transfer->m_ended)
        transfer->m_curlTimer.start(static_cast<int>(timeoutMs));
    return 0;
}

void HTTPSocket::Transfer::Act(curl_socket_t socket, int events) {
    if (m_ended)
        return;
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

}  // namespace platform
