# cmake -DSOURCE_DIR=<src> -P check_desktop_fact.cmake
# Fails, naming file and line, where a source outside the desktop's room (platform/desktop/)
# - reads Qt's platform name or the switch of Qt's Wayland title bars: every other place asks
#   platform::TheDesktop();
# - switches on the desktop's kind (DesktopKind): what one desktop gets is an answer of the
#   room, and the code outside says the behaviour it carries out;
# - reads Qt's word of a new screen by its internal name (ScreenChangeInternal): the room's
#   IsScreenChange says what Qt sends;
# - reads Qt's version (qVersion, QT_VERSION) or names a release of Qt ("Qt 6.4", "6.4.2",
#   "6.4's"): what holds for one Qt is the room's to say;
# - names a desktop (Weston, KDE, GNOME, openbox, ...), in code or comment: a comment elsewhere
#   says the behaviour it answers, not whose it is;
# - names a Wayland protocol's symbol (xdg_..., wl_...): libwayland is spoken to in the room;
# - speaks libxcb (xcb_...): the program's X requests stand in the room (x_requests.h), the
#   display check's own handshake (platform/process/display_handshakes.cpp, which runs before
#   Qt and on no connection of Qt's) aside.
# It reads every file under SOURCE_DIR, whole: a file of a kind it does not read, one it cannot
# read to its end, and a tree with no source at all are refused too, never passed over.
cmake_minimum_required(VERSION 3.25)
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
    "${edge}DesktopKind${end}"
    "ScreenChangeInternal"
    "qVersion|QT_VERSION"
    "Qt ?[0-9]+\\.[0-9]+"
    "(^|[^0-9.])6\\.[0-9]+(\\.[0-9]+|'s)"
    "${edge}(${names})${end}"
    "${edge}(xdg|wl)_[a-z]")
list(JOIN rules "|" anyButX)
# CMake's expressions hold few groups: libxcb joins the Wayland symbols' group.
string(REPLACE "(xdg|wl)_" "(xdg|wl|xcb)_" any "${anyButX}")
set(handshake "platform/process/display_handshakes.cpp")
# The sources' kinds: C and C++ sources and headers, their templates (.in) and the build's
# CMake files. Any other file is named, so that a new kind is taught here, not passed over.
set(kinds "\\.(c|cc|cpp|cxx|h|hh|hpp|hxx|inl|ipp|mm|cmake)(\\.in)?$|(^|/)CMakeLists\\.txt$")
# A line of the file read whole is split at its newlines alone: CMake would also split it at a
# ';', join lines across an unbalanced '[' and take a '\' before the split as an escape.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
string(ASCII 4 backslash)
set(findings "")
set(read 0)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "no source folder to read: ${SOURCE_DIR}")
endif()
# The room is told by the start of a path: the folder is named as the paths found under it are
# (no trailing '/', no link).
file(REAL_PATH "${SOURCE_DIR}" SOURCE_DIR)
set(room ${SOURCE_DIR}/platform/desktop/)
# Every file, hidden ones and those behind a link to a folder included.
file(GLOB_RECURSE files LIST_DIRECTORIES false FOLLOW_SYMLINKS ${SOURCE_DIR}/*)
foreach(source IN LISTS files)
    string(FIND "${source}" "${room}" at)
    if(at EQUAL 0)
        continue()
    endif()
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    if(NOT shown MATCHES "${kinds}")
        string(APPEND findings "src/${shown}: a file of a kind the check does not read\n")
        continue()
    endif()
    file(READ ${source} content)
    file(SIZE ${source} size)
    # CMake's expressions end at a NUL byte: what lies behind one would never be matched. A '.'
    # matches every other byte, newlines included.
    string(REGEX MATCH "^.*" matched "${content}")
    string(LENGTH "${matched}" length)
    if(NOT length EQUAL size)
        string(APPEND findings
            "src/${shown}: read ${length} of its ${size} bytes (a NUL byte): the check cannot "
            "read it whole\n")
        continue()
    endif()
    math(EXPR read "${read} + 1")
    set(refused "${any}")
    if(shown STREQUAL handshake)
        set(refused "${anyButX}")
    endif()
    # The whole file first: a line's edge is a newline in it, so whatever a line holds, the
    # whole holds. Only a file that holds something is walked line by line.
    if(NOT content MATCHES "${refused}")
        continue()
    endif()
    string(REPLACE "\\" "${backslash}" content "${content}")
    string(REPLACE ";" "${semicolon}" content "${content}")
    string(REPLACE "[" "${open}" content "${content}")
    string(REPLACE "]" "${close}" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "${refused}")
            continue()
        endif()
        string(REPLACE "${backslash}" "\\" line "${line}")
        string(REPLACE "${semicolon}" ";" line "${line}")
        string(REPLACE "${open}" "[" line "${line}")
        string(REPLACE "${close}" "]" line "${line}")
        string(STRIP "${line}" line)
        string(APPEND findings "src/${shown}: ${line}\n")
    endforeach()
endforeach()
if(read EQUAL 0 AND NOT findings)
    message(FATAL_ERROR "no source read under ${SOURCE_DIR}: the check would pass on nothing")
endif()
if(findings)
    message(FATAL_ERROR "a desktop's or a Qt's fact outside the desktop's room "
        "(src/platform/desktop/: ask TheDesktop() or an answer of the room, and say the "
        "behaviour, not the desktop or the release), or a file the check cannot read:\n"
        "${findings}")
endif()
