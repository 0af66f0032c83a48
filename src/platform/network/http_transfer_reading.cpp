#include "platform/network/http_transfer.h"
#include "platform/network/http_words.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace platform {
namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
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

using http::IsWebAddress;
using http::StartsWithIgnoringCase;

int HTTPSocket::Transfer::OnDebug(CURL*, curl_infotype type, char* data, std::size_t size,
                                  void* self) {
    static_cast<Transfer*>(self)->Debug(type, std::string_view(data, size));
    return 0;
}

void HTTPSocket::Transfer::Debug(curl_infotype type, std::string_view data) {
    if (type == CURLINFO_HEADER_OUT) {
        Sent(data);
    } else if (type == CURLINFO_HEADER_IN || type == CURLINFO_DATA_IN) {
        m_wire += data.size();
    } else if (type == CURLINFO_TEXT) {
        // The library's word that a proxy serves this address, though none answered yet.
        // Only a name of ours is kept: nothing of the library's text reaches the log.
        constexpr std::string_view kUses = "Uses proxy env variable ";
        if (StartsWithIgnoringCase(data, kUses)) {
            const std::string_view rest = data.substr(kUses.size());
            const std::string_view name = rest.substr(0, rest.find(' '));
            for (const char* known : kProxyVariables) {
                if (name == known)
                    m_proxyVariable = known;
            }
        }
    }
}

void HTTPSocket::Transfer::Sent(std::string_view head) {
    if (StartsWithIgnoringCase(head, "CONNECT ")) {
        m_tunnel = true;
        m_proxy = Peer();
    } else if (StartsWithIgnoringCase(head, "GET ")) {
        const std::string_view target = head.substr(4);
        if (!m_tunnel && IsWebAddress(target))
            m_proxy = Peer();
    }
}

std::string HTTPSocket::Transfer::Peer() const {
    char* ip = nullptr;
    long port = 0;
    if (m_curl.easy_getinfo(m_easy, CURLINFO_PRIMARY_IP, &ip) != CURLE_OK || !ip || !*ip)
        return "an unknown address";
    m_curl.easy_getinfo(m_easy, CURLINFO_PRIMARY_PORT, &port);
    const std::string host = std::strchr(ip, ':') ? "[" + std::string(ip) + "]" : ip;
    return host + ":" + std::to_string(port);
}

bool HTTPSocket::Transfer::RequestSent() const {
    curl_off_t before = 0;
    return m_curl.easy_getinfo(m_easy, CURLINFO_PRETRANSFER_TIME_T, &before) == CURLE_OK &&
           before > 0;
}

void HTTPSocket::Transfer::Heard() {
    if (m_ended)
        return;
    if (m_stall.Mode() == Timer::kModeSingle)
        m_stall.Reset();
    else
        m_stall.SetMode(Timer::kModeSingle);
}

bool HTTPSocket::Transfer::AroundWithinCap() {
    if (m_wire - m_kept <= kHttpHeadCap)
        return true;
    Abort(HttpFailure::HeadTooLong,
          "more than " + std::to_string(kHttpHeadCap) + " bytes came around the body");
    return false;
}

std::size_t HTTPSocket::Transfer::OnHeader(char* data, std::size_t, std::size_t size, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    return transfer->Header(std::string_view(data, size)) ? size : 0;
}

bool HTTPSocket::Transfer::Header(std::string_view line) {
    // The proxy's answer to the tunnel request never comes here (CURLOPT_SUPPRESS_CONNECT_HEADERS):
    // every line is of the answer to the request, over HTTP/1.1 or HTTP/2 alike.
    m_answered = true;
    Heard();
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
        // The library follows the first, as this does.
        if (!m_location && !value.empty())
            m_location = std::string(value);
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

std::size_t HTTPSocket::Transfer::OnBody(char* data, std::size_t, std::size_t size, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    return transfer->Body(data, size) ? size : 0;
}

bool HTTPSocket::Transfer::Body(const char* data, std::size_t size) {
    m_answered = true;
    Heard();
    // The body of a redirection is never read: it counts as what comes around the body.
    if (m_status / 100 == 3 && m_location)
        return AroundWithinCap();
    if (size > m_maxBody - m_body.size()) {
        Abort(HttpFailure::BodyTooLong, BodyCapPassed());
        return false;
    }
    m_body.append(data, size);
    m_kept += size;
    return AroundWithinCap();
}

std::string HTTPSocket::Transfer::BodyCapPassed() const {
    return "the body passed its cap of " + std::to_string(m_maxBody) + " bytes";
}

void HTTPSocket::Transfer::Abort(HttpFailure failure, std::string reason) {
    if (m_abort != HttpFailure::None)
        return;
    m_abort = failure;
    m_abortReason = std::move(reason);
}

}  // namespace platform
