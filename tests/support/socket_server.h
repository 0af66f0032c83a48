#pragma once

#include <sys/socket.h>

#include <functional>
#include <string>
#include <thread>

/// Listening sockets of a test's own, standing in for a display server: one that never answers
/// (behind a dead tunnel), one that accepts and closes at once (ssh -X from a client without X),
/// or one that only listens. Local sockets and the loopback only.
namespace testsupport {

class SocketServer {
public:
    enum class Kind {
        Silent,   ///< listens; a connection waits in its backlog and never hears a byte
        Closing,  ///< accepts each connection and closes it at once
        Serving,  ///< accepts each connection and hands it to a function of the test's
    };
    /// Serves connection number `index` (from 0) on `fd`, in a thread of its own beside the
    /// other connections', as a display server serves its clients; the connection is closed
    /// when it returns, and cut when the server goes first.
    using Serve = std::function<void(int fd, int index)>;
    /// A local socket at `path` (a file, removed when the server goes), or the abstract socket
    /// of that name when `abstract`.
    static SocketServer Local(const std::string& path, bool abstract, Kind kind = Kind::Silent);
    /// As Local, each connection served by `serve`.
    static SocketServer Local(const std::string& path, bool abstract, Serve serve);
    /// A TCP socket on 127.0.0.1 at `port`.
    static SocketServer Loopback(int port, Kind kind = Kind::Silent);

    SocketServer(SocketServer&& other) noexcept;
    ~SocketServer();
    SocketServer(const SocketServer&) = delete;
    SocketServer& operator=(const SocketServer&) = delete;
    SocketServer& operator=(SocketServer&&) = delete;

    /// False when the socket could not be made (the name is taken).
    bool Listens() const noexcept { return m_fd >= 0; }

private:
    static SocketServer Local(const std::string& path, bool abstract, Kind kind, Serve serve);
    SocketServer(int family, const sockaddr* address, socklen_t length, Kind kind, std::string file,
                 Serve serve = {});

    int m_fd = -1;
    Kind m_kind = Kind::Silent;
    std::string m_file;  ///< the socket's file, removed at the end; empty for none
    std::thread m_acceptor;
};

}  // namespace testsupport
