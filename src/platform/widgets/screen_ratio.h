#pragma once

class QWidget;

namespace platform {

/// Makes every window of the program, ours and Qt's dialogs, drawn and sized at the device
/// pixel ratio of the screen it stands on, when the screens differ in ratio (a scale per
/// monitor, QT_SCREEN_SCALE_FACTORS):
/// - a window's controls are drawn in its own surface, never given native windows of their
///   own, which Qt would leave at the ratio of the screen where they were made;
/// - a window that moves to a screen of another ratio keeps its size in Qt's pixels (so its
///   content fits it as before, now at the new ratio), where Qt on X would keep its device
///   pixels; unless it keeps its device pixels on purpose (KeepDevicePixels), chose a size of
///   its own for the new ratio, or is maximised, full screen or minimised.
/// Called once the application exists (the first Window calls it); calling it again does nothing.
void FollowScreenRatios();

/// Marks `window` as one that keeps its size in device pixels on a screen of another ratio, as
/// a preview that shows a picture pixel for pixel does: FollowScreenRatios leaves its size to it.
void KeepDevicePixels(QWidget& window);

}  // namespace platform
