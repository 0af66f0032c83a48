#pragma once

#include <QPoint>

class QWidget;

namespace platform {

/// Where the content of `window` (a top-level window) opens over `owner`: centred over the
/// owner's frame on the owner's monitor, inside that monitor's available area (CentredOver in
/// screen.h), its own frame taken as wide as the owner's. In screen coordinates.
QPoint CentredOverOwner(const QWidget& window, const QWidget& owner);

/// As PlaceUnshown on X; elsewhere does nothing and returns false.
bool PlaceUnshownOnX(QWidget& window, QPoint at);

/// Puts `window`, a top-level window not yet shown, with its content's origin at `at` (screen
/// coordinates) without a position that a window manager takes for the user's: on X the window
/// is made and moved on the server, its size hints carrying no position, so that a window
/// manager places it as it places a program's dialogs (over its owner) and, with none, it opens
/// at `at`. Elsewhere the window is simply put there (Wayland places windows itself).
void PlaceUnshown(QWidget& window, QPoint at);

}  // namespace platform
