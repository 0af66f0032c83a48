#include "platform/process/x_library_check.h"

#include <X11/Xlib.h>

namespace platform {
namespace {

void (*g_broken)() = nullptr;

int BrokenConnection(Display*) {
    if (g_broken)
        g_broken();
    return 0;  // the library ends the process itself after this
}

}  // namespace

bool XLibraryOpens(const std::string& name, void (*broken)()) {
    g_broken = broken;
    XSetIOErrorHandler(BrokenConnection);
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        return false;
    XSync(display, False);
    return true;
}

}  // namespace platform
