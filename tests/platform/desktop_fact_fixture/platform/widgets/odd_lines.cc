// Lines that CMake's lists would split, join or read as escapes (never compiled).
int sides[2]; bool onX = kind == DesktopKind::X;
#define ON_WAYLAND(kind) kind == DesktopKind::Wayland \
    && kind != DesktopKind::X
int open[ = 0;
bool change = type == QEvent::ScreenChangeInternal;
