#include "platform/network/http_transfer.h"
#include "platform/network/http_words.h"

#include <string>
#include <utility>

namespace platform {

using http::IsSecure;
using http::IsWebAddress;

void HTTPSocket::Transfer::Done(CURLcode code) {
    if (m_abort != HttpFailure::None) {
        End(m_abort, m_abortReason);
        return;
    }
    if (code != CURLE_OK) {
        m_code = code;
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
        // No proxy answered, but the library was on its way to one: say which.
        if (m_proxy.empty() && !m_proxyVariable.empty())
            reason += " (by way of the proxy that " + m_proxyVariable + " names)";
        End(failure, std::move(reason));
        return;
    }
    long status = 0;
    m_curl.easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    m_status = static_cast<int>(status);
    // Taken from the Location that came, as the library would follow it: its own word of the
    // next address (CURLINFO_REDIRECT_URL) keeps an absolute one as it came, blanks and all,
    // which it then refuses to ask for.
    if (m_status / 100 == 3 && m_location) {
        const std::string next = NextAddress(*m_location);
        if (next.empty()) {
            End(HttpFailure::Redirection, "redirected to an address that cannot be taken apart: " +
                                              std::string(kAddressWithheld));
            return;
        }
        Redirect(next);
        return;
    }
    End(HttpFailure::None, {});
}

void HTTPSocket::Transfer::NoteWhatCame() {
    // The tunnel's answer, which the header callback never sees: its status, or bytes of it
    // that made none (the library counts every header byte that came, the proxy's included).
    long tunnelStatus = 0;
    if (m_curl.easy_getinfo(m_easy, CURLINFO_HTTP_CONNECTCODE, &tunnelStatus) == CURLE_OK &&
        tunnelStatus != 0) {
        m_tunnel = true;
        m_proxyStatus = static_cast<int>(tunnelStatus);
        m_proxyAnswered = true;
    }
    if (m_answered)
        return;
    if (!RequestSent()) {
        long headerBytes = 0;
        if (!m_tunnel || m_proxyStatus != 0)
            return;
        if (m_curl.easy_getinfo(m_easy, CURLINFO_HEADER_SIZE, &headerBytes) == CURLE_OK &&
            headerBytes > 0)
            m_proxyAnswered = true;
        else
            m_undecided = true;  // the tunnel request went out; no line of an answer came
        return;
    }
    switch (m_code) {
        // Bytes came that made no reply: no valid status line (an answer the library would read
        // as HTTP/0.9 and refuses) or a head it cannot read.
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY:
            m_answered = true;
            break;
        // The connection ended, broke or timed out before any line came (and so did the call's
        // own time-out): what came, if anything did (a line begun, HTTP/2's framing), the
        // library keeps to itself.
        default:
            m_undecided = true;
            break;
    }
}

std::string HTTPSocket::Transfer::NextAddress(const std::string& location) const {
    // The library's own reading of a Location when it follows one itself: resolved against the
    // address asked, blanks and bytes outside ASCII %-encoded, schemes it does not speak kept
    // (refused below, by name).
    CURLU* url = m_curl.url();
    if (!url)
        return {};
    std::string next;
    char* made = nullptr;
    if (m_curl.url_set(url, CURLUPART_URL, m_address.c_str(), 0) == CURLUE_OK &&
        m_curl.url_set(url, CURLUPART_URL, location.c_str(),
                       CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME) ==
            CURLUE_OK &&
        m_curl.url_get(url, CURLUPART_URL, &made, 0) == CURLUE_OK && made) {
        next = made;
    }
    if (made)
        m_curl.free(made);
    m_curl.url_cleanup(url);
    return next;
}

void HTTPSocket::Transfer::Redirect(std::string next) {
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

void HTTPSocket::Transfer::End(HttpFailure failure, std::string reason) {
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
    if (failure != HttpFailure::None && m_easy)
        NoteWhatCame();
    HttpReply reply;
    reply.failure = failure;
    reply.status = m_status;
    reply.encoding = m_encoding;
    reply.proxy = m_proxy;
    reply.tunnel = m_tunnel;
    reply.proxyStatus = m_proxyStatus;
    reply.answered = m_answered;
    reply.proxyAnswered = m_proxyAnswered;
    reply.undecided = m_undecided;
    reply.address = m_address;
    reply.library = m_curl.words;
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

}  // namespace platform
