#include "platform/process/window_platform.h"

#include "platform/desktop/qt_measured.h"
#include "platform/process/qt_platform_plugins.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool StartsWith(const std::string& text, const char* head) {
    return text.rfind(head, 0) == 0;
}

// Why a plugin of a package of Debian's is not there: not installed, or not in the folders Qt
// was sent to instead (a qt.conf beside the program, QT_PLUGIN_PATH), where the installed
// package does not help.
std::string NotThere(const WindowPlatform& platform, const char* package) {
    if (platform.pluginFolders.empty())
        return "is not installed (package " + std::string(package) + ")";
    std::string where;
    bool installed = false;
    for (const std::string& folder : platform.pluginFolders) {
        where += (where.empty() ? "" : " or ") + folder;
        installed = installed || folder == platform.installedPluginFolder;
    }
    return "is not in " + where +
           (installed ? " (package " + std::string(package) + ")" : std::string());
}

}  // namespace

DisplayEnvironment CurrentDisplayEnvironment() {
    DisplayEnvironment env;
    env.qpa = Env("QT_QPA_PLATFORM");
    env.x11 = Env("DISPLAY");
    env.wayland = Env("WAYLAND_DISPLAY");
    env.sessionType = Env("XDG_SESSION_TYPE");
    env.desktop = Env("XDG_CURRENT_DESKTOP") + ":" + Env("XDG_SESSION_DESKTOP");
    return env;
}

std::string WindowPlatform::Refusal() const {
    if (!qpa.empty() || stopped)
        return "";
    std::string reasons;
    const auto add = [&reasons](const std::string& reason) {
        if (!reasons.empty())
            reasons += ", and ";
        reasons += reason;
    };
    for (const std::string& plugin : withoutPlugin) {
        // The two that a desktop serves come in packages of their own (Debian's names).
        if (StartsWith(plugin, "wayland"))
            add("Qt's plugin for Wayland (\"" + plugin + "\") " + NotThere(*this, "qt6-wayland"));
        else if (plugin == "xcb")
            add("Qt's plugin for X (\"xcb\") " + NotThere(*this, "libqt6gui6"));
        else
            add("Qt has no platform plugin \"" + plugin + "\" (QT_QPA_PLATFORM)");
    }
    for (const DisplayCheck& check : checks)
        add(check.Why());
    if (reasons.empty())
        reasons = "no display of a platform it can use is named";
    return "malvoren: the main window cannot open: " + reasons + ".";
}

WindowPlatform ChooseWindowPlatform(
    const DisplayEnvironment& env,
    const std::function<DisplayCheck(DisplayKind, const std::string&)>& check,
    const std::function<bool(const std::string&)>& hasPlugin) {
    WindowPlatform chosen;
    std::vector<std::string> order;
    if (!env.qpa.empty()) {
        std::size_t start = 0;
        while (start <= env.qpa.size()) {
            const std::size_t end = env.qpa.find(';', start);
            const std::string entry =
                env.qpa.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!entry.empty())
                order.push_back(entry);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    } else if (env.x11.empty() && env.wayland.empty()) {
        chosen.qpa = "offscreen";  // over SSH, from a script: the run is headless
        return chosen;
    } else {
        // Qt's own preference, made explicit, so that it never meets a display left out here.
        const bool waylandFirst = QtTriesWaylandFirst(env.sessionType, env.desktop);
        if (waylandFirst)
            order.push_back("wayland");
        if (!env.x11.empty())
            order.push_back("xcb");
        if (!waylandFirst && !env.wayland.empty())
            order.push_back("wayland");
    }
    for (const std::string& entry : order) {
        const std::string plugin = QtPlatformPluginName(entry);
        if (hasPlugin && !hasPlugin(plugin)) {
            chosen.withoutPlugin.push_back(plugin);
            continue;
        }
        const bool x = StartsWith(entry, "xcb");
        const bool wayland = StartsWith(entry, "wayland");
        if (!x && !wayland) {
            chosen.qpa = entry;  // needs no display of ours to check: the user's choice
            return chosen;
        }
        // Qt's Wayland plugin falls back on the usual socket name, as libwayland does.
        const std::string name = x ? env.x11 : (env.wayland.empty() ? "wayland-0" : env.wayland);
        const DisplayKind kind = x ? DisplayKind::X11 : DisplayKind::Wayland;
        // A refusal or an answer Qt could not use is tried twice more, a moment apart: a
        // server busy with other clients (a screen reader polling it, a loaded machine) has
        // been seen to turn away one connection and serve the next.
        DisplayCheck result = check(kind, name);
        for (int again = 0; again < 2 && (result.verdict == DisplayVerdict::Refused ||
                                          result.verdict == DisplayVerdict::Unusable);
             ++again) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            result = check(kind, name);
        }
        chosen.checks.push_back(result);
        if (result.verdict == DisplayVerdict::Stopped) {
            chosen.stopped = true;
            return chosen;
        }
        if (result.verdict == DisplayVerdict::Usable) {
            chosen.qpa = entry;
            return chosen;
        }
    }
    return chosen;
}

}  // namespace platform
