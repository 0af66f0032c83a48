#include "support/socket_server.h"

#include <netinet/in.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace testsupport {

SocketServer::SocketServer(int family, const sockaddr* address, socklen_t length, Kind kind,
                           std::string file, Serve serve)
    : m_fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0))
    , m_kind(kind) {
    // On a bind or listen failure the descriptor is closed and set to -1, which Listens reports
    // and which keeps the destructor from touching it.
    if (m_fd >= 0 && (::bind(m_fd, address, length) != 0 || ::listen(m_fd, 8) != 0)) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    // Set only after bind and listen succeeded, so a server whose bind failed never unlinks the
    // file at that path.
    m_file = std::move(file);
    // The thread starts in the object's final place: the factories' results are built in place.
    if (m_fd >= 0 && kind != Kind::Silent) {
        // The thread captures copies of the descriptor and kind, not this, because the object may
        // later be moved.
        const int fd = m_fd;
        m_acceptor = std::thread([fd, kind, serve = std::move(serve)] {
            // Each connection is served beside the others, as a display server does: a client
            // may hold one connection open while it makes the next.
            std::vector<std::thread> serving;
            std::set<int> openClients;  // the connections not yet closed by what served them
            std::mutex openMutex;
            for (int index = 0;; ++index) {
                const int client = ::accept(fd, nullptr, nullptr);
                if (client < 0)
                    break;  // shut down
                // A Closing server drops each connection at once; index still counts it.
                if (kind == Kind::Closing) {
                    ::close(client);
                    continue;
                }
                {
                    const std::lock_guard<std::mutex> lock(openMutex);
                    openClients.insert(client);
                }
                // The serving threads capture serve, openClients and openMutex by reference; these
                // live in the acceptor's lambda, which joins every serving thread before it
                // returns.
                serving.emplace_back([client, index, &serve, &openClients, &openMutex] {
                    serve(client, index);
                    // The client is erased and closed under the lock, so the acceptor's shutdown
                    // loop never acts on a descriptor number that has been closed and reused.
                    const std::lock_guard<std::mutex> lock(openMutex);
                    openClients.erase(client);
                    ::close(client);
                });
            }
            // The server goes: the connections still served are cut, which ends their serving.
            {
                const std::lock_guard<std::mutex> lock(openMutex);
                // shutdown rather than close: it ends the serving thread's reads while that thread
                // still owns, and later closes, the descriptor.
                for (const int client : openClients)
                    ::shutdown(client, SHUT_RDWR);
            }
            for (std::thread& t : serving)
                t.join();
        });
    }
}

SocketServer::SocketServer(SocketServer&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_kind(other.m_kind)
    , m_file(std::move(other.m_file))
    , m_acceptor(std::move(other.m_acceptor)) {
    // The moved-from object is left with fd -1 and no file name, so its destructor neither closes
    // nor unlinks anything.
    other.m_file.clear();
}

SocketServer::~SocketServer() {
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);  // wakes the acceptor, whose accept() then fails
    // Joined before close, so the acceptor never calls accept on a closed or reused descriptor.
    if (m_acceptor.joinable())
        m_acceptor.join();
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_file.empty())
        ::unlink(m_file.c_str());
}

SocketServer SocketServer::Local(const std::string& path, bool abstract, Kind kind) {
    return Local(path, abstract, kind, {});
}

SocketServer SocketServer::Local(const std::string& path, bool abstract, Serve serve) {
    return Local(path, abstract, Kind::Serving, std::move(serve));
}

SocketServer SocketServer::Local(const std::string& path, bool abstract, Kind kind, Serve serve) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An abstract name starts with a zero byte, which the zeroed address already holds; a path
    // name keeps one byte for its terminator.
    const std::size_t offset = abstract ? 1 : 0;
    // Longer names are cut to fit the address.
    const std::size_t size = std::min(path.size(), sizeof address.sun_path - offset - 1);
    std::memcpy(address.sun_path + offset, path.data(), size);
    // For a 10-byte name, a file path gives 2 + 0 + 10 + 1 = 13, and the abstract form gives 2 + 1
    // + 10 = 13 with no terminator, since abstract names are measured by length alone.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + size +
                                               (abstract ? 0 : 1));
    return SocketServer(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length, kind,
                        abstract ? std::string() : path, std::move(serve));
}

SocketServer SocketServer::Loopback(int port, Kind kind) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return SocketServer(AF_INET, reinterpret_cast<const sockaddr*>(&address), sizeof address, kind,
                        std::string());
}

}  // namespace testsupport
