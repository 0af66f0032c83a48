// Cuts the X server's screen into RandR monitors, as a desktop of several monitors shows them to
// its programs, and keeps them for as long as it runs: the server drops a client's monitors when
// the client's connection closes. Xvfb has one output; the first monitor named (the primary)
// takes it, the others have none.
//   randr_monitors NAME=WxH+X+Y [NAME=WxH+X+Y...]
// Prints "monitors set" once the server has them all, then waits until it is ended (SIGTERM).
// Exits 77 when the server has no RandR 1.5, 1 on any other failure.
#include <sys/uio.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Wanted {
    std::string name;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

bool Read(const char* text, Wanted& wanted) {
    const char* equals = std::strchr(text, '=');
    if (!equals || equals == text)
        return false;
    wanted.name.assign(text, equals);
    int used = 0;
    return std::sscanf(equals + 1, "%dx%d+%d+%d%n", &wanted.width, &wanted.height, &wanted.x,
                       &wanted.y, &used) == 4 &&
           equals[1 + used] == '\0' && wanted.width > 0 && wanted.height > 0;
}

int Fail(const char* what) {
    std::fprintf(stderr, "randr_monitors: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Wanted> monitors;
    for (int i = 1; i < argc; ++i) {
        Wanted wanted;
        if (!Read(argv[i], wanted))
            return Fail("a monitor is NAME=WxH+X+Y");
        monitors.push_back(wanted);
    }
    if (monitors.empty())
        return Fail("no monitor named");
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return Fail("no X server");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;

    xcb_randr_query_version_reply_t* version = xcb_randr_query_version_reply(
        connection, xcb_randr_query_version(connection, 1, 5), nullptr);
    const bool monitorsKnown =
        version && (version->major_version > 1 ||
                    (version->major_version == 1 && version->minor_version >= 5));
    std::free(version);
    if (!monitorsKnown) {
        std::printf("the X server has no RandR 1.5 monitors: not run\n");
        return 77;
    }
    xcb_randr_get_screen_resources_current_reply_t* resources =
        xcb_randr_get_screen_resources_current_reply(
            connection, xcb_randr_get_screen_resources_current(connection, screen->root), nullptr);
    if (!resources || xcb_randr_get_screen_resources_current_outputs_length(resources) < 1)
        return Fail("the screen has no output");
    xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources)[0];
    std::free(resources);

    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const Wanted& wanted = monitors[i];
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(wanted.name.size()),
                            wanted.name.c_str()),
            nullptr);
        if (!atom)
            return Fail("no atom for a monitor's name");
        // The request is laid out here: libxcb 1.15's xcb_randr_set_monitor stops on its own
        // length assertion for a monitor without outputs. Its fixed part (the header, which
        // libxcb fills, the root, the monitor's fields), then its outputs.
        struct {
            uint8_t major;
            uint8_t minor;
            uint16_t length;
            xcb_window_t window;
            xcb_randr_monitor_info_t info;
        } request{};
        request.window = screen->root;
        request.info.name = atom->atom;
        std::free(atom);
        request.info.primary = i == 0;
        request.info.automatic = 0;
        request.info.nOutput = i == 0 ? 1 : 0;
        request.info.x = static_cast<int16_t>(wanted.x);
        request.info.y = static_cast<int16_t>(wanted.y);
        request.info.width = static_cast<uint16_t>(wanted.width);
        request.info.height = static_cast<uint16_t>(wanted.height);
        // At 96 dots per inch, as Xvfb reports its screen.
        request.info.width_in_millimeters = static_cast<uint32_t>(wanted.width * 254 / 960);
        request.info.height_in_millimeters = static_cast<uint32_t>(wanted.height * 254 / 960);
        // libxcb writes into the two slots before the parts it is given.
        iovec parts[4] = {};
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        parts[3].iov_base = &output;
        parts[3].iov_len = request.info.nOutput * sizeof output;
        xcb_protocol_request_t kind = {2, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 1};
        const xcb_void_cookie_t cookie = {
            xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &kind)};
        if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
            std::fprintf(stderr, "randr_monitors: the server refused %s (error %d)\n",
                         wanted.name.c_str(), error->error_code);
            std::free(error);
            return 1;
        }
        if (xcb_connection_has_error(connection))
            return Fail("the server closed the connection");
    }
    xcb_randr_get_monitors_reply_t* listed = xcb_randr_get_monitors_reply(
        connection, xcb_randr_get_monitors(connection, screen->root, 0), nullptr);
    const int count = listed ? xcb_randr_get_monitors_monitors_length(listed) : 0;
    std::free(listed);
    if (count != static_cast<int>(monitors.size())) {
        std::fprintf(stderr, "randr_monitors: the server lists %d monitors, not %zu\n", count,
                     monitors.size());
        return 1;
    }
    std::printf("monitors set\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
