// What platform.desktop_fact refuses outside the desktop's room, one a line (never compiled).
// under Weston
// a KDE panel
// as gnome does
// int wl_hook;
// xdg_toplevel
// QT_VERSION
// Qt 6.4 does
// as 6.4.2 did
// if (TheDesktop().kind == DesktopKind::Wayland)
// using enum platform::DesktopKind
// type == QEvent::ScreenChangeInternal
// xcb_flush(connection);
