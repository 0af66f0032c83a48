// The desktop's room may name them all (never compiled): Weston, wl_proxy, Qt 6.4, qVersion,
// DesktopKind::Wayland, QEvent::ScreenChangeInternal.
