#pragma once

#include <vector>

class QScreen;

namespace platform {

struct ScreenSize {
    int width;
    int height;
};

/// The main screen's full size and its available area (without panels and docks).
struct ScreenArea {
    int width;
    int height;
    int availableWidth;
    int availableHeight;
};

/// A rectangle of the screen, in screen coordinates.
struct ScreenRect {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const ScreenRect&) const = default;
};

/// One monitor of the desktop, in the desktop's coordinates: all of it, and the area where
/// windows may go (without panels and docks).
struct Monitor {
    ScreenRect full;
    ScreenRect available;
    bool operator==(const Monitor&) const = default;
};

/// A point of the screen, in screen coordinates.
struct ScreenPoint {
    int x;
    int y;
    bool operator==(const ScreenPoint&) const = default;
};

/// The room a window manager's frame takes around a window's content, in pixels (all 0 with no
/// window manager).
struct FrameRoom {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/// A screen as Qt shows it: its area in Qt's pixels and the device pixels each of them holds.
/// Qt keeps a screen's origin where the display has it and divides only its size by the ratio,
/// so that with a ratio per monitor (QT_SCREEN_SCALE_FACTORS) the screens' areas in Qt's pixels
/// may leave gaps between them.
struct ScaledScreen {
    ScreenRect area;
    double ratio = 1.0;
};

/// Where `rect`, in Qt's pixels on `screen`, lies in the display's own pixels: its corner at the
/// screen's origin plus the corner's offset from it times the ratio, its size times the ratio,
/// each rounded to the nearest pixel (as Qt converts a window's geometry).
ScreenRect DeviceRect(const ScreenRect& rect, const ScaledScreen& screen);

/// Whether `now`, the size in Qt's pixels of a window that was `before` at `oldRatio` and has
/// since moved to a screen of `newRatio`, is only Qt's conversion of it: on X a window keeps
/// its device pixels when it changes screen, so Qt shows it at before × oldRatio / newRatio,
/// give or take a pixel of rounding. Such a window is to be given its size back; a size the
/// program chose for the new ratio itself is not Qt's conversion. False when the ratios are the
/// same.
bool OnlyConverted(ScreenSize before, double oldRatio, double newRatio, ScreenSize now);

/// The monitor a window whose frame is `frame` stands on: the one that holds the frame's centre,
/// else the one it overlaps most, else the first (the primary). `monitors` must not be empty.
const Monitor& MonitorOf(const ScreenRect& frame, const std::vector<Monitor>& monitors);

/// Where the content of a window of `width` x `height` pixels that belongs to another opens: its
/// frame (the content with `room` around it) centred over the owner's frame `ownerFrame` (half
/// the difference of the sizes, rounded towards zero), then moved wholly into the available area
/// of the owner's monitor (MonitorOf); a frame larger than that area keeps the area's top left.
/// Returns the content's origin in screen coordinates.
ScreenPoint CentredOver(const ScreenRect& ownerFrame, int width, int height, const FrameRoom& room,
                        const std::vector<Monitor>& monitors);

/// The monitors the user has, the primary (the main screen) first:
/// MALVOREN_SCREENS="WxH+X+Y,WxH+X+Y,…" when it is set and readable (tests: the offsets take
/// a sign, "-1280+0" lies left of the origin; each monitor is available whole); else
/// MALVOREN_SCREEN=WxH, one monitor at 0, 0; else the desktop's screens; else one of
/// 1280 x 800.
std::vector<Monitor> Monitors();

/// The screen of the desktop (Qt's) that a window whose frame is `frame` (in Qt's pixels) stands
/// on, chosen as MonitorOf chooses; the primary screen when the frame touches none. Null
/// without an application or a screen.
QScreen* ScreenOf(const ScreenRect& frame);

/// The screen `screen` as a ScaledScreen: its geometry and its device pixel ratio.
ScaledScreen Scaled(const QScreen& screen);

/// The main screen's sizes: those of the first of Monitors().
ScreenArea MainScreen();

/// The size of the main screen's available area.
ScreenSize MainScreenSize();

/// Where windows may go on the main screen: the available area of the first of Monitors(),
/// with its origin.
ScreenRect AvailableArea();

}  // namespace platform
