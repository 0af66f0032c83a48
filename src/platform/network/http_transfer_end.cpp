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

}  // namespace platform
