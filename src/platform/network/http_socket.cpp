#include "platform/network/http_socket.h"

#include "platform/base/dispatch.h"
#include "platform/network/curl_library.h"
#include "platform/network/http_transfer.h"
#include "platform/network/http_words.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace platform {
namespace {

// Where the tool looks for its update description unless MALVOREN_UPDATE_URL says otherwise.
// The ".invalid" domain never resolves, so a build without a real server finds no update.
constexpr const char* kDefaultUpdateServer = "http://updates.malvoren.invalid";

}  // namespace

bool HttpReply::Unreadable() const noexcept {
    return status == 0 && (answered || (proxyAnswered && proxyStatus == 0));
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
