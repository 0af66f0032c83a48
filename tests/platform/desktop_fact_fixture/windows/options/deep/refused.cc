// What platform.desktop_fact refuses in a source of another suffix, deep in the tree.
// return TheDesktop().kind != DesktopKind::X
// xdg_surface
