#include "platform/process/display_handshakes.h"

#include "platform/desktop/wayland_handshake.h"
#include "platform/process/display_check_child.h"
#include "platform/process/x_display_socket.h"
#include "platform/process/x_library_check.h"
#include "platform/process/x_setup_reply.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace platform {
namespace {

std::string XcbErrorName(int error) {
    switch (error) {
        case XCB_CONN_ERROR:
            return "a stream error, or the server refused or closed the connection";
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
            return "an extension is missing";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
            return "no memory";
        case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
            return "a request too long";
        case XCB_CONN_CLOSED_PARSE_ERR:
            return "the display name could not be parsed";
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return "no such screen";
        default:
            return "error " + std::to_string(error);
    }
}

// The handshakes, run in the child. libxcb keeps the server's reason for a refusal to itself,
// so whether anything accepted at all is asked apart, to tell a missing display from one that
// refuses.
Finding XcbHandshake(const std::string& name, xcb_connection_t*& kept) {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.c_str(), &screen);
    const int error = xcb_connection_has_error(connection);
    Finding found;
    if (error == 0) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const std::string_view reply(reinterpret_cast<const char*>(setup),
                                     8 + std::size_t{setup->length} * 4);
        if (screen < 0 || screen >= xcb_setup_roots_length(setup)) {
            found = {DisplayVerdict::NoSuchScreen,
                     "libxcb's set-up lists " + std::to_string(xcb_setup_roots_length(setup)) +
                         " screens, and screen " + std::to_string(screen) + " was asked for"};
        } else if (const std::string fault = XSetupFault(reply, screen); !fault.empty()) {
            found = {DisplayVerdict::Unusable, "libxcb's set-up reply: " + fault};
        } else {
            // A server that completes the set-up and then closes or never answers lets Qt in,
            // to fail at its first request.
            xcb_generic_error_t* failure = nullptr;
            xcb_get_input_focus_reply_t* answer =
                xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), &failure);
            if (!answer) {
                found = {DisplayVerdict::Refused,
                         "libxcb's set-up passed, then its round trip (GetInputFocus) got " +
                             (failure ? "X error " + std::to_string(failure->error_code)
                                      : "no reply: " +
                                            XcbErrorName(xcb_connection_has_error(connection)))};
            }
            std::free(answer);
            std::free(failure);
        }
    } else if (error == XCB_CONN_CLOSED_PARSE_ERR) {
        found = {DisplayVerdict::BadName, "libxcb: " + XcbErrorName(error)};
    } else if (error == XCB_CONN_CLOSED_INVALID_SCREEN) {
        found = {DisplayVerdict::NoSuchScreen, "libxcb: " + XcbErrorName(error)};
    } else {
        const bool reachable = XDisplayReachable(name);
        found = {reachable ? DisplayVerdict::Refused : DisplayVerdict::Unreachable,
                 "libxcb's connection failed (" + XcbErrorName(error) + "); its socket " +
                     (reachable ? "accepts a connection" : "accepts none")};
    }
    if (found.verdict == DisplayVerdict::Usable)
        kept = connection;  // see XHandshake
    else
        xcb_disconnect(connection);
    return found;
}

void ReportBrokenConnection() {
    std::string detail =
        "libxcb's set-up and round trip passed; the X library's connection broke "
        "in its round trip (XSync)";
    if (const std::string said = ChildErrorText(); !said.empty())
        detail += ": " + said;
    Report({DisplayVerdict::Refused, detail});
}

}  // namespace

// Qt's X plugin connects through the X library (Xlib on top of libxcb), which reads the set-up
// reply by rules of its own and asks the server for more (big requests, the resource
// database) before it returns: what it refuses, Qt cannot open.
// An X server resets when its last client leaves unless told otherwise (a bare Xvfb, a server
// that `xinit` started for this program alone), and turns away the connections that arrive
// while it resets. So the check's first connection stays open while the X library makes the
// second, and is handed to the parent, which keeps it until Qt's own connection is made.
Finding XHandshake(const std::string& name) {
    ReportServer(XDisplayServerProcess(name));
    xcb_connection_t* kept = nullptr;
    Finding found = XcbHandshake(name, kept);
    if (found.verdict != DisplayVerdict::Usable)
        return found;
    if (XLibraryOpens(name, ReportBrokenConnection))
        return {DisplayVerdict::Usable,
                "libxcb's set-up and round trip and the X library's connection passed",
                xcb_get_file_descriptor(kept)};
    std::string detail =
        "libxcb's set-up and round trip passed; the X library refused the "
        "display (XOpenDisplay)";
    if (const std::string said = ChildErrorText(); !said.empty())
        detail += ": " + said;
    return {DisplayVerdict::Unusable, detail};
}

Finding WaylandHandshake(const std::string& name) {
    using Outcome = WaylandHandshakeResult::Outcome;
    WaylandHandshakeResult result = WaylandFirstRoundTrip(name, ReportServer);
    switch (result.outcome) {
        case Outcome::Unreachable:
            return {DisplayVerdict::Unreachable, std::move(result.detail)};
        case Outcome::Refused:
            return {DisplayVerdict::Refused, std::move(result.detail)};
        case Outcome::Answered:
            break;
    }
    return {DisplayVerdict::Usable, std::move(result.detail)};
}

}  // namespace platform
