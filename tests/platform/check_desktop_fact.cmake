# cmake -DSOURCE_DIR=<src> -P check_desktop_fact.cmake
# Fails, naming file and line, where a source outside the desktop's room (platform/desktop/)
# - reads Qt's platform name or the switch of Qt's Wayland title bars: every other place asks
#   platform::TheDesktop();
# - reads Qt's version (qVersion, QT_VERSION) or names a release of Qt ("Qt 6.4", "6.4.2",
#   "6.4's"): what holds for one Qt is the room's to say;
# - names a desktop (Weston, KDE, GNOME, openbox, ...), in code or comment: a comment elsewhere
#   says the behaviour it answers, not whose it is;
# - names a Wayland protocol's symbol (xdg_..., wl_...): libwayland is spoken to in the room.
cmake_minimum_required(VERSION 3.25)
set(room ${SOURCE_DIR}/platform/desktop/)
# CMake's expressions have neither word boundaries nor a case-blind switch: each name is
# matched in any case, between characters that cannot be part of a word.
set(desktops weston kde plasma gnome openbox fluxbox mutter kwin sway wlroots hyprland xfce xfwm
    cinnamon mate lxqt lxde enlightenment compiz metacity budgie labwc niri i3)
set(blind "")
foreach(name IN LISTS desktops)
    string(LENGTH ${name} length)
    math(EXPR last "${length} - 1")
    set(pattern "")
    foreach(i RANGE ${last})
        string(SUBSTRING ${name} ${i} 1 c)
        string(TOUPPER ${c} upper)
        if(c STREQUAL upper)
            string(APPEND pattern "${c}")
        else()
            string(APPEND pattern "[${c}${upper}]")
        endif()
    endforeach()
    list(APPEND blind ${pattern})
endforeach()
list(JOIN blind "|" names)
set(edge "(^|[^A-Za-z0-9_])")
set(end "([^A-Za-z0-9_]|$)")
set(rules
    "platformName|QT_WAYLAND_DISABLE_WINDOWDECORATION"
    "qVersion|QT_VERSION"
    "Qt ?[0-9]+\\.[0-9]+"
    "(^|[^0-9.])6\\.[0-9]+(\\.[0-9]+|'s)"
    "${edge}(${names})${end}"
    "${edge}(xdg|wl)_[a-z]")
list(JOIN rules "|" any)
set(findings "")
file(GLOB_RECURSE sources ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(source IN LISTS sources)
    string(FIND "${source}" "${room}" at)
    if(at EQUAL 0)
        continue()
    endif()
    file(STRINGS ${source} lines REGEX "${any}")
    foreach(line IN LISTS lines)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
        string(STRIP "${line}" line)
        string(APPEND findings "src/${shown}: ${line}\n")
    endforeach()
endforeach()
if(findings)
    message(FATAL_ERROR "a desktop's or a Qt's fact outside the desktop's room "
        "(src/platform/desktop/: ask TheDesktop() or an answer of the room, and say the "
        "behaviour, not the desktop or the release):\n${findings}")
endif()
