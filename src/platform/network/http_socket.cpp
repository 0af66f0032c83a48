#include "platform/network/http_socket.h"

#include "platform/base/dispatch.h"
#include "platform/base/timer.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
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

// The proxy variables, in either case: curl reads HTTP_PROXY in upper case for no address, but
// what a user set is kept out of the log all the same.
constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

std::vector<std::string> ProxyVariableValues() {
    std::vector<std::string> values;
    for (const char* name : kProxyVariables) {
        if (const char* value = std::getenv(name); value && *value)
            values.emplace_back(value);
    }
    return values;
}

bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The oldest library that takes every option the client needs (the protocols named as text).
constexpr unsigned kOldestCurl = 0x075500;  // 7.85.0
// CURLOPT_QUICK_EXIT came with 7.87.0: an older library is not asked for it.
constexpr unsigned kQuickExitCurl = 0x075700;

/// The functions of libcurl the client calls. The library is loaded when the first Get runs,
/// not when the tool starts: it brings twenty-odd libraries of its own (TLS, SSH, LDAP, ...),
/// which would cost every start, batch mode's included, time and memory for an update check
/// that most runs never make.
struct CurlLibrary {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_version_info) version_info = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_setopt) multi_setopt = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_socket_action) multi_socket_action = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_strerror) multi_strerror = nullptr;
    /// The library's version number (0x075700 is 7.87.0): options younger than kOldestCurl are
    /// set only where it takes them.
    unsigned version = 0;
};

/// The library ready for transfers, or why there is none.
struct CurlLoad {
    std::optional<CurlLibrary> library;
    std::string problem;
};

// Debian's name of the library built on OpenSSL, then the one built on GnuTLS (which git
// brings, so a desktop without the first often has the second): the same interface.
const std::vector<std::string> kCurlNames = {"libcurl.so.4", "libcurl-gnutls.so.4"};

std::vector<std::string>& CurlNames() {
    static std::vector<std::string> names = kCurlNames;
    return names;
}

// Loaded on the main thread, where every Get runs; tried again while it failed (the package
// may be installed while the tool runs), and reset when a test names other libraries.
std::optional<CurlLoad>& LoadedCurl() {
    static std::optional<CurlLoad> loaded;
    return loaded;
}

template <typename Function>
bool Find(void* handle, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function && missing.empty())
        missing = name;
    return function != nullptr;
}

/// Runs the library's global set-up once for each library opened, all under one lock. The library
/// is loaded at the first check, when the program's other threads already run: a library that
/// says its set-up is thread-safe (CURL_VERSION_THREADSAFE) guards it itself, and for one that
/// does not, the lock keeps any two of ours from running it together (every call of the
/// library's comes from here and from the main thread).
bool SetUpOnce(void* handle, const CurlLibrary& curl) {
    static std::mutex lock;
    static std::set<void*> setUp;
    const std::lock_guard<std::mutex> guard(lock);
    if (setUp.count(handle) != 0)
        return true;
    if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return false;
    setUp.insert(handle);
    return true;
}

/// The library under `name` ready for transfers, or nothing, with why in `problem`; a file that
/// does not serve is closed again.
std::optional<CurlLibrary> OpenCurl(const std::string& name, std::string& problem) {
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        problem = why ? why : name + ": cannot be opened";
        return std::nullopt;
    }
    CurlLibrary curl;
    std::string missing;
    bool found = Find(handle, "curl_global_init", curl.global_init, missing);
    found = Find(handle, "curl_version_info", curl.version_info, missing) && found;
    found = Find(handle, "curl_url", curl.url, missing) && found;
    found = Find(handle, "curl_url_set", curl.url_set, missing) && found;
    found = Find(handle, "curl_url_get", curl.url_get, missing) && found;
    found = Find(handle, "curl_url_cleanup", curl.url_cleanup, missing) && found;
    found = Find(handle, "curl_free", curl.free, missing) && found;
    found = Find(handle, "curl_easy_init", curl.easy_init, missing) && found;
    found = Find(handle, "curl_easy_setopt", curl.easy_setopt, missing) && found;
    found = Find(handle, "curl_easy_getinfo", curl.easy_getinfo, missing) && found;
    found = Find(handle, "curl_easy_cleanup", curl.easy_cleanup, missing) && found;
    found = Find(handle, "curl_easy_strerror", curl.easy_strerror, missing) && found;
    found = Find(handle, "curl_multi_init", curl.multi_init, missing) && found;
    found = Find(handle, "curl_multi_setopt", curl.multi_setopt, missing) && found;
    found = Find(handle, "curl_multi_add_handle", curl.multi_add_handle, missing) && found;
    found = Find(handle, "curl_multi_remove_handle", curl.multi_remove_handle, missing) && found;
    found = Find(handle, "curl_multi_cleanup", curl.multi_cleanup, missing) && found;
    found = Find(handle, "curl_multi_socket_action", curl.multi_socket_action, missing) && found;
    found = Find(handle, "curl_multi_info_read", curl.multi_info_read, missing) && found;
    found = Find(handle, "curl_multi_strerror", curl.multi_strerror, missing) && found;
    if (!found) {
        problem = name + " lacks " + missing + "()";
        dlclose(handle);
        return std::nullopt;
    }
    const curl_version_info_data* version = curl.version_info(CURLVERSION_NOW);
    if (!version || version->version_num < kOldestCurl) {
        problem = name + " is libcurl " +
                  std::string(version && version->version ? version->version : "?") +
                  ", the update check needs 7.85 or later";
        dlclose(handle);
        return std::nullopt;
    }
    curl.version = version->version_num;
    // A library that serves stays open for the life of the process: curl's global state and
    // its threads for name lookups may outlive any one transfer.
    if (!SetUpOnce(handle, curl)) {
        problem = name + " could not set itself up (curl_global_init)";
        dlclose(handle);
        return std::nullopt;
    }
    return curl;
}

CurlLoad LoadCurl(const std::vector<std::string>& names) {
    // Every name in turn: a broken or old file under the first name must not hide a working
    // library under the next (Debian's OpenSSL and GnuTLS builds are the same interface).
    CurlLoad load;
    std::string tried;
    for (const std::string& name : names) {
        std::string problem;
        if (std::optional<CurlLibrary> curl = OpenCurl(name, problem)) {
            load.library = *curl;
            return load;
        }
        tried += (tried.empty() ? "" : "; ") + problem;
    }
    load.problem = "the HTTP library (libcurl, Debian's package libcurl4) could not be loaded: " +
                   (tried.empty() ? std::string("no library named") : tried);
    return load;
}

const CurlLoad& Curl() {
    std::optional<CurlLoad>& loaded = LoadedCurl();
    if (!loaded || !loaded->library)
        loaded = LoadCurl(CurlNames());
    return *loaded;
}

// An http(s) address with a host, read as curl reads it, so that nothing curl would take
// differently (a guessed scheme, blanks) is ever sent.
bool IsWellFormedWebAddress(const CurlLibrary& curl, const std::string& address) {
    if (!IsWebAddress(address))
        return false;
    CURLU* url = curl.url();
    if (!url)
        return false;
    bool wellFormed = curl.url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK;
    char* host = nullptr;
    wellFormed =
        wellFormed && curl.url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
    curl.free(host);
    curl.url_cleanup(url);
    return wellFormed;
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
        m_secrets = ProxyVariableValues();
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
        ok = ok && MALVOREN_OPTION(CURLOPT_ERRORBUFFER, m_error);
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
        }
        // A proxy's answer to the tunnel request is no header of the server's: the header
        // lines read below are the server's own.
        ok = ok && MALVOREN_OPTION(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        ok = ok && MALVOREN_OPTION(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        ok = ok && MALVOREN_OPTION(CURLOPT_HEADERDATA, this);
        ok = ok && MALVOREN_OPTION(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        ok = ok && MALVOREN_OPTION(CURLOPT_WRITEDATA, this);
        // The debug stream is where curl shows the bytes as they came off the connection, the
        // framing of chunks included (what the cap around the bodies counts), and the requests
        // as they went out (which tell a proxy's tunnel from the request to the server).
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
        m_secrets.push_back(address);
        m_stall.SetMode(Timer::kModeOff);
        m_phase = Phase::Connecting;
        m_proxy.clear();
        m_tunnel = false;
        m_proxyStatus = 0;
        m_proxyVariable.clear();
        m_secure = IsSecure(address);
        m_body.clear();
        m_kept = 0;
        NewReply();
        m_error[0] = '\0';
        if (!Option(CURLOPT_URL, m_address.c_str(), "CURLOPT_URL")) {
            End(HttpFailure::Network, "the HTTP library refused the option " + m_refusedOption);
            return;
        }
        const CURLMcode added = m_curl.multi_add_handle(m_multi, m_easy);
        if (added != CURLM_OK)
            End(HttpFailure::Network, std::string("curl: ") + m_curl.multi_strerror(added));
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

    static int OnDebug(CURL*, curl_infotype type, char* data, std::size_t size, void* self) {
        static_cast<Transfer*>(self)->Debug(type, std::string_view(data, size));
        return 0;
    }

    void Debug(curl_infotype type, std::string_view data) {
        if (type == CURLINFO_HEADER_OUT) {
            Sent(data);
        } else if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN) {
            m_wire += data.size();
            if (m_phase == Phase::Asked)
                Heard();
            else if (m_phase == Phase::Tunnel && StartsWithIgnoringCase(data, "HTTP/"))
                m_proxyStatus = StatusOf(data);
        } else if (type == CURLINFO_TEXT) {
            // Some failures leave the error buffer empty and say why only here.
            m_lastWords = TrimBlanks(data.substr(0, kWordsKept));
            // The library's word that a proxy serves this address, though none answered yet.
            constexpr std::string_view kUses = "Uses proxy env variable ";
            if (StartsWithIgnoringCase(data, kUses)) {
                const std::string_view rest = data.substr(kUses.size());
                m_proxyVariable = std::string(rest.substr(0, rest.find(' ')));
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
                      "the reply's length is unclear: Content-Length: " + std::string(value));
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
            std::string reason = "curl error " + std::to_string(static_cast<int>(code)) + " (" +
                                 m_curl.easy_strerror(code) + ")";
            if (m_error[0] != '\0')
                reason += ": " + std::string(m_error);
            else if (!m_lastWords.empty())
                reason += ": " + m_lastWords;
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
        m_secrets.push_back(next);
        if (++m_redirects > kHttpMaxRedirects) {
            End(HttpFailure::Redirection,
                "more than " + std::to_string(kHttpMaxRedirects) + " redirections");
            return;
        }
        if (!IsWebAddress(next)) {
            End(HttpFailure::Redirection, "redirected to an address that is not http(s): " + next);
            return;
        }
        // A redirection from https to http would hand the reply to anyone on the way.
        if (m_secure && !IsSecure(next)) {
            End(HttpFailure::Redirection, "redirected from https to http: " + next);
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
        if (failure != HttpFailure::None) {
            const std::string who = AnsweredBy(reply);
            if (!who.empty())
                reason += " (" + who + ")";
        }
        reply.reason = WithoutCredentials(reason, m_secrets);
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
    char m_error[CURL_ERROR_SIZE] = {};
    static constexpr std::size_t kWordsKept = 200;
    std::string m_lastWords;  // curl's last informational line
    std::string m_refusedOption;
    // Every address the reasons may name: the proxy variables' and those asked for.
    std::vector<std::string> m_secrets;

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
    std::string m_proxyVariable;  // the variable whose proxy the library named

    std::string m_address;
    bool m_secure = false;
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
    const CurlLoad& curl = Curl();
    if (!curl.library) {
        HttpReply reply;
        reply.failure = HttpFailure::Network;
        reply.reason = curl.problem;
        Finish(std::move(reply));
        return;
    }
    if (!IsWellFormedWebAddress(*curl.library, address)) {
        HttpReply reply;
        reply.failure = HttpFailure::Address;
        reply.reason =
            WithoutCredentials("not an http or https address: \"" + address + "\"", {address});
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

std::string AddressForLog(std::string_view address) {
    // A user's part always ends in an "@": an address without one has none to take out.
    if (address.find('@') == std::string_view::npos)
        return std::string(address);
    const CurlLoad& curl = Curl();
    if (!curl.library)
        return std::string(kAddressWithheld);
    const CurlLibrary& lib = *curl.library;
    CURLU* url = lib.url();
    if (!url)
        return std::string(kAddressWithheld);
    // Read as the library reads a proxy's address: any scheme, http when none is given.
    bool read = lib.url_set(url, CURLUPART_URL, std::string(address).c_str(),
                            CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) == CURLUE_OK;
    for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS})
        read = read && lib.url_set(url, part, nullptr, 0) == CURLUE_OK;
    char* written = nullptr;
    read = read && lib.url_get(url, CURLUPART_URL, &written, 0) == CURLUE_OK && written;
    std::string shown = read ? std::string(written) : std::string();
    lib.free(written);
    lib.url_cleanup(url);
    // An "@" left over stands in a part the parser saw as path or query, where a user who
    // mistyped the address may have put a password: the address is not shown at all.
    if (!read || shown.find('@') != std::string::npos)
        return std::string(kAddressWithheld);
    return shown;
}

std::string WithoutCredentials(std::string_view text, const std::vector<std::string>& addresses) {
    // The longest first, so that an address inside another (a proxy's, a server's without
    // its path) never splits the longer one before it is replaced whole.
    std::vector<std::string> sorted = addresses;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string out(text);
    for (const std::string& address : sorted) {
        if (address.find('@') == std::string::npos)
            continue;
        const std::string shown = AddressForLog(address);
        for (std::size_t at = out.find(address); at != std::string::npos;
             at = out.find(address, at + shown.size()))
            out.replace(at, address.size(), shown);
    }
    // curl's own words for the user it sends ("Proxy auth using Basic with user 'bob'").
    const std::string_view userMark = "with user '";
    for (std::size_t from = out.find(userMark); from != std::string::npos;
         from = out.find(userMark, from + 1)) {
        const std::size_t begin = from + userMark.size();
        const std::size_t end = out.find('\'', begin);
        if (end == std::string::npos)
            break;
        out.replace(begin, end - begin, "***");
    }
    return out;
}

std::string AnsweredBy(const HttpReply& reply) {
    const std::string proxy = "the proxy at " + reply.proxy;
    if (reply.status != 0) {
        const std::string status = "HTTP status " + std::to_string(reply.status);
        if (reply.proxy.empty())
            return status + " from the server";
        if (reply.tunnel)
            return status + " from the server, through the tunnel of " + proxy;
        // Only a proxy asks for its own credentials.
        if (reply.status == 407)
            return status + " from " + proxy;
        return status + " from the server or " + proxy + " that carried the request";
    }
    if (reply.proxy.empty())
        return {};
    if (!reply.tunnel)
        return "no answer came through " + proxy;
    if (reply.proxyStatus == 0)
        return proxy + " did not answer the tunnel request";
    const std::string proxyStatus = "HTTP status " + std::to_string(reply.proxyStatus);
    if (reply.proxyStatus / 100 == 2)
        return proxy + " opened its tunnel with " + proxyStatus +
               "; the server gave no answer to the request";
    return proxy + " answered the tunnel request with " + proxyStatus;
}

void SetHttpLibraryNames(std::vector<std::string> names) {
    CurlNames() = names.empty() ? kCurlNames : std::move(names);
    LoadedCurl().reset();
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
