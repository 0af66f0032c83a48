#include "windows/main/settings_rules.h"

#include <algorithm>

namespace mainwindow {

Placement PlaceOnScreen(int left, int top, int width, int height, int screenWidth, int screenHeight,
                        int availableWidth, int availableHeight) {
    // Each test sees the results of the ones before; the halves drop their remainders.
    Placement p{left, top};
    if (p.left < 20)
        p.left = (availableWidth - width) / 2;
    if (p.top < 50)
        p.top = (availableHeight - height) / 2;
    if (screenWidth - width < p.left)
        p.left = (availableWidth - width) / 2;
    if (screenHeight - height < p.top)
        p.top = (availableHeight - height) / 2;
    return p;
}

namespace {

// The test of PlaceOnScreen, along one axis: at least `margin` in, and the window not beyond
// the far edge.
bool AxisKept(int at, int origin, int extent, int size, int margin) {
    const int in = at - origin;
    return in >= margin && in <= extent - size;
}

bool KeptOn(const platform::ScreenRect& screen, int left, int top, int width, int height) {
    return AxisKept(left, screen.left, screen.width, width, 20) &&
           AxisKept(top, screen.top, screen.height, height, 50);
}

}  // namespace

Placement PlaceOnMonitors(int left, int top, int width, int height, int barHeight,
                          const std::vector<platform::Monitor>& monitors) {
    if (monitors.empty())
        return Placement{left, top};
    for (const platform::Monitor& monitor : monitors) {
        if (KeptOn(monitor.full, left, top, width, height))
            return Placement{left, top};
    }
    const platform::Monitor& main = monitors.front();
    Placement p{left, top};
    if (!AxisKept(left, main.full.left, main.full.width, width, 20))
        p.left = main.available.left + (main.available.width - width) / 2;
    if (!AxisKept(top, main.full.top, main.full.height, height, 50)) {
        // The bar is part of what the user sees of the window: a small screen (1366 × 768 at
        // 200 %) that cannot hold it all shows the bar and the top of the content.
        const int outer = height + barHeight;
        p.top = main.available.top + std::max(0, (main.available.height - outer) / 2) + barHeight;
    }
    return p;
}

bool UpdateCheckDue(const platform::DateTime& last, const platform::DateTime& today, bool later) {
    if (later)
        return last.day + 3 < today.day || last.month < today.month || last.year < today.year;
    return !(last.day == today.day && last.month == today.month && last.year == today.year);
}

}  // namespace mainwindow
