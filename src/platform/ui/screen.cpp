/*
 * Works out monitor geometry and window placement in integer screen coordinates. Monitors() lists
 * the monitors with the primary first, taking them from two environment overrides, from Qt's
 * screens, or from a fixed fallback. MonitorOf chooses a frame's monitor from that list.
 * CentredOver builds on MonitorOf to place an owned window. ScreenOf applies the same choice to Qt
 * screens, and DeviceRect and OnlyConverted handle the device-pixel conversions that Qt applies
 * per screen ratio.
 */
#include "platform/ui/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

// MALVOREN_SCREEN=WxH, when it is set and readable.
bool ForcedSize(int& w, int& h) {
    const char* forced = std::getenv("MALVOREN_SCREEN");
    char rest = 0;
    // The trailing %c only matches when text follows WxH, which makes sscanf return 3. Requiring
    // exactly 2 therefore rejects "800x600x" while accepting "800x600".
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
    // Each pass handles one comma-separated item. The last item's comma is clamped to size(), so
    // start becomes size()+1 and the loop ends. An empty string, or a trailing comma, yields an
    // empty item, which fails sscanf and refuses the whole variable.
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
    // Without a Qt application no screens are asked for, and the 1280 x 800 fallback below is
    // used.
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

const Monitor& MonitorOf(const ScreenRect& frame, const std::vector<Monitor>& monitors) {
    // A frame at {100, 100, 200, 100} has its centre at (200, 150). Right and bottom edges are
    // exclusive, so a centre on a shared edge belongs to the monitor on the right or below.
    const int cx = frame.left + frame.width / 2;
    const int cy = frame.top + frame.height / 2;
    for (const Monitor& m : monitors) {
        if (cx >= m.full.left && cx < m.full.left + m.full.width && cy >= m.full.top &&
            cy < m.full.top + m.full.height)
            return m;
    }
    // A centre between monitors (or off them all): the monitor that shows most of the window.
    const Monitor* best = &monitors.front();
    long long bestArea = 0;
    for (const Monitor& m : monitors) {
        const int w = std::min(frame.left + frame.width, m.full.left + m.full.width) -
                      std::max(frame.left, m.full.left);
        const int h = std::min(frame.top + frame.height, m.full.top + m.full.height) -
                      std::max(frame.top, m.full.top);
        const long long area = w > 0 && h > 0 ? static_cast<long long>(w) * h : 0;
        // The comparison is strict, so ties keep the earlier monitor. When no monitor overlaps at
        // all, the result stays the first one.
        if (area > bestArea) {
            bestArea = area;
            best = &m;
        }
    }
    return *best;
}

ScreenPoint CentredOver(const ScreenRect& ownerFrame, int width, int height, const FrameRoom& room,
                        const std::vector<Monitor>& monitors) {
    const int frameWidth = width + room.left + room.right;
    const int frameHeight = height + room.top + room.bottom;
    const ScreenRect area = MonitorOf(ownerFrame, monitors).available;
    // An owner at {0, 0, 800, 600} and a frame of 400 x 300 give (200, 150).
    int left = ownerFrame.left + (ownerFrame.width - frameWidth) / 2;
    int top = ownerFrame.top + (ownerFrame.height - frameHeight) / 2;
    // The right and bottom edges first, so that a frame larger than the area keeps its title
    // bar and its left edge on the monitor.
    left = std::max(area.left, std::min(left, area.left + area.width - frameWidth));
    top = std::max(area.top, std::min(top, area.top + area.height - frameHeight));
    // Adding the room turns the frame's corner back into the content's origin.
    return ScreenPoint{left + room.left, top + room.top};
}

ScreenRect DeviceRect(const ScreenRect& rect, const ScaledScreen& screen) {
    const auto times = [&](int value) {
        return static_cast<int>(std::lround(value * screen.ratio));
    };
    // On a screen at left 1920 with ratio 2, a rect at left 2000 maps to 1920 + 160 = 2080. Its
    // width of 100 becomes 200.
    return ScreenRect{screen.area.left + times(rect.left - screen.area.left),
                      screen.area.top + times(rect.top - screen.area.top), times(rect.width),
                      times(rect.height)};
}

bool OnlyConverted(ScreenSize before, double oldRatio, double newRatio, ScreenSize now) {
    // Non-positive ratios are refused here, and equal ratios are refused within a 1e-6 tolerance.
    if (oldRatio <= 0 || newRatio <= 0 || std::abs(oldRatio - newRatio) < 1e-6)
        return false;
    const auto near = [&](int was, int is) {
        // With before 800, old ratio 1 and new ratio 2, Qt would show 400. Any width now in
        // 399..401 counts as converted.
        return std::abs(was * oldRatio / newRatio - is) <= 1.0;
    };
    return near(before.width, now.width) && near(before.height, now.height);
}

QScreen* ScreenOf(const ScreenRect& frame) {
    if (!QGuiApplication::instance())
        return nullptr;
    // The primary first, as in Monitors(): MonitorOf falls back to the first.
    std::vector<QScreen*> screens;
    std::vector<Monitor> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens.push_back(primary);
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            screens.push_back(screen);
    }
    if (screens.empty())
        return nullptr;
    // Full geometry is used for both rectangles, because only MonitorOf's choice is needed here.
    for (const QScreen* screen : screens) {
        const ScreenRect area = RectOf(screen->geometry());
        areas.push_back(Monitor{area, area});
    }
    // `areas` is built in the same order as `screens`, so the chosen monitor's offset in `areas`
    // is also its screen's index.
    return screens[static_cast<std::size_t>(&MonitorOf(frame, areas) - areas.data())];
}

ScaledScreen Scaled(const QScreen& screen) {
    return ScaledScreen{RectOf(screen.geometry()), screen.devicePixelRatio()};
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
