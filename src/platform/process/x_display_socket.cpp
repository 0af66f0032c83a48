#include "platform/process/x_display_socket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// A display on another host that does not answer is given this long; one on this machine
// answers at once or refuses.
constexpr int kConnectTimeoutMs = 3000;

/// Connects a socket of `family` to `address` and closes it again; true when the other end
/// accepted within kConnectTimeoutMs.
bool Accepts(int family, const sockaddr* address, socklen_t length) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool accepted = ::connect(fd, address, length) == 0;
    if (!accepted && errno == EINPROGRESS) {
        pollfd waiting{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        accepted = ::poll(&waiting, 1, kConnectTimeoutMs) == 1 &&
                   ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::close(fd);
    return accepted;
}

/// The address of a local socket at `path`; an abstract one (Linux) when `abstract`. Its
/// length is 0 when the path does not fit.
std::pair<sockaddr_un, socklen_t> LocalAddress(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof address.sun_path)
        return {address, 0};
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    return {address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() +
                                            (abstract ? 0 : 1))};
}

bool LocalAccepts(const std::string& path, bool abstract) {
    const auto [address, length] = LocalAddress(path, abstract);
    return length > 0 && Accepts(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length);
}

/// The process that listens on a local socket, as the kernel recorded it when it began to
/// listen (known as soon as a connection is queued, before the server takes it); 0 when none
/// accepts, or it lies outside this process's view (another PID namespace).
pid_t LocalListener(const std::string& path, bool abstract) {
    const auto [address, length] = LocalAddress(path, abstract);
    if (length == 0)
        return 0;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return 0;
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                       ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    ::close(fd);
    return known ? peer.pid : 0;
}

bool TcpAccepts(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool accepted = false;
    for (const addrinfo* a = found; a && !accepted; a = a->ai_next)
        accepted = Accepts(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    return accepted;
}

// Where an X display name points: local sockets (a path, and whether it is abstract), in the
// order they are tried, or a host and a TCP port. `valid` is false for no display name.
struct XAddress {
    bool valid = false;
    std::vector<std::pair<std::string, bool>> local;
    std::string host;
    int port = 0;
};

XAddress AddressOf(const std::string& display) {
    // [protocol/][host]:number[.screen]
    XAddress address;
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos)
        return address;
    std::string host = display.substr(0, colon);
    const std::string rest = display.substr(colon + 1);
    const std::size_t digits = rest.find_first_not_of("0123456789");
    const std::string number = rest.substr(0, digits);
    if (number.empty() || number.size() > 6 || (digits != std::string::npos && rest[digits] != '.'))
        return address;
    address.valid = true;
    // A socket path of its own, as some X servers give it.
    if (!host.empty() && host.front() == '/') {
        address.local = {{display, false}, {host, false}};
        return address;
    }
    std::string protocol;
    if (const std::size_t slash = host.find('/'); slash != std::string::npos) {
        protocol = host.substr(0, slash);
        host = host.substr(slash + 1);
    }
    if (host.empty() || host == "unix" || protocol == "unix") {
        const std::string socket = "/tmp/.X11-unix/X" + number;
        address.local = {{socket, false}, {socket, true}};
        return address;
    }
    address.host = host;
    address.port = 6000 + std::stoi(number);
    return address;
}

}  // namespace

bool XDisplayReachable(const std::string& display) {
    const XAddress address = AddressOf(display);
    if (!address.valid)
        return false;
    for (const auto& [path, abstract] : address.local) {
        if (LocalAccepts(path, abstract))
            return true;
    }
    return !address.host.empty() && TcpAccepts(address.host, address.port);
}

pid_t XDisplayServerProcess(const std::string& display) {
    for (const auto& [path, abstract] : AddressOf(display).local) {
        if (const pid_t server = LocalListener(path, abstract))
            return server;
    }
    return 0;
}

}  // namespace platform
