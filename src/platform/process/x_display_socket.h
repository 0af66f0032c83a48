#pragma once

#include <sys/types.h>

#include <string>

/// Whether anything accepts a connection where an X display name points, asked apart from the
/// handshake: libxcb keeps the server's reason for a refusal to itself.
namespace platform {

/// True when an X server accepts a connection for `display` (DISPLAY's form): ":N" (host empty
/// or "unix") through the socket /tmp/.X11-unix/XN or the abstract socket of that name,
/// "host:N" through TCP port 6000 + N (at most a few seconds). Only a connection is made:
/// nothing is sent. It tells a display that is not there from one that refuses.
bool XDisplayReachable(const std::string& display);

/// The process that listens where the local X display `display` (":N", or a socket path of its
/// own) has its socket, found by a connection that sends nothing; 0 for a display over TCP, one
/// where nothing listens, or a server outside this process's view.
pid_t XDisplayServerProcess(const std::string& display);

}  // namespace platform
