#pragma once

#include <QProcessEnvironment>

namespace platform {

/// Keeps the environment the user started the program with, for the programs it starts (the
/// desktop's opener, and through it a browser or a file manager). The variables the program
/// then sets for itself are its own: QT_QPA_PLATFORM names the display the window's check
/// chose ("xcb"), or "offscreen" for a batch job, and a browser on Qt that inherited it would be
/// forced onto X, or shown nowhere. Call once at the start of main(), before any variable is
/// set or unset.
void KeepUserEnvironment();

/// The environment kept by KeepUserEnvironment, or this process's own where none was kept
/// (tests).
QProcessEnvironment UserEnvironment();

/// Drops what KeepUserEnvironment kept (tests).
void ForgetUserEnvironment();

}  // namespace platform
