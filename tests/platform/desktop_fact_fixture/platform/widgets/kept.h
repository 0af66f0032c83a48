// What platform.desktop_fact lets be anywhere (never compiled).
// Linux 5.9, a rectangle at 13.5, 6.5
// XDG_RUNTIME_DIR and XDG_CURRENT_DESKTOP
// kWindow, owl_count, the wayland platform
// IsScreenChange and QWindow::screenChanged, DesktopKinds and TheDesktopKind
