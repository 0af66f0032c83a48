#include "platform/ui/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

// MALVOREN_SCREEN=WxH, when it is set and readable.
bool ForcedSize(int& w, int& h) {
    const char* forced = std::getenv("MALVOREN_SCREEN");
    char rest = 0;
    return forced && std::sscanf(forced, "%dx%d%c", &w, &h, &rest) == 2 && w > 0 && h > 0;
}

// MALVOREN_SCREENS="WxH+X+Y,…", when it is set and every monitor in it is readable.
std::vector<Monitor> ForcedMonitors() {
    const char* forced = std::getenv("MALVOREN_SCREENS");
    if (!forced)
        return {};
    std::vector<Monitor> monitors;
    std::string text(forced);
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        int w = 0;
        int h = 0;
        int x = 0;
        int y = 0;
        int used = 0;
        // %d takes the offsets' own signs: "+1920" and "-1280" alike.
        if (std::sscanf(item.c_str(), "%dx%d%d%d%n", &w, &h, &x, &y, &used) != 4 ||
            used != static_cast<int>(item.size()) || w <= 0 || h <= 0 ||
            item.find(' ') != std::string::npos)
            return {};
        const ScreenRect rect{x, y, w, h};
        monitors.push_back(Monitor{rect, rect});
        start = comma + 1;
    }
    return monitors;
}

ScreenRect RectOf(const QRect& r) {
    return ScreenRect{r.x(), r.y(), r.width(), r.height()};
}

}  // namespace

std::vector<Monitor> Monitors() {
    if (std::vector<Monitor> forced = ForcedMonitors(); !forced.empty())
        return forced;
    int w = 0;
    int h = 0;
    if (ForcedSize(w, h))
        return {Monitor{{0, 0, w, h}, {0, 0, w, h}}};
    std::vector<Monitor> monitors;
    if (QGuiApplication::instance()) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (primary)
            monitors.push_back(
                Monitor{RectOf(primary->geometry()), RectOf(primary->availableGeometry())});
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (screen != primary)
                monitors.push_back(
                    Monitor{RectOf(screen->geometry()), RectOf(screen->availableGeometry())});
        }
    }
    if (monitors.empty())
        monitors.push_back(Monitor{{0, 0, 1280, 800}, {0, 0, 1280, 800}});
    return monitors;
}

ScreenArea MainScreen() {
    const Monitor main = Monitors().front();
    return ScreenArea{main.full.width, main.full.height, main.available.width,
                      main.available.height};
}

ScreenSize MainScreenSize() {
    const ScreenArea screen = MainScreen();
    return ScreenSize{screen.availableWidth, screen.availableHeight};
}

ScreenRect AvailableArea() {
    return Monitors().front().available;
}

}  // namespace platform
