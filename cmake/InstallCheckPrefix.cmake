# Run by `cmake --install` before anything else: refuses, before any folder is made, a prefix
# or a DESTDIR the install cannot carry through (a relative one with the working directory in
# front, so that what the working directory holds counts).
#
# The prefix is in every line of install_manifest.txt and, as the program's path, in the menu
# entry, which must be one a desktop can launch. So it may not hold:
# - a "%": desktops built on GLib (GNOME, Xfce, Cinnamon, MATE) look for the program by the Exec
#   path as written, "%%" and all, and refuse the entry ("Unable to load application
#   information");
# - a ";": CMake's lists end an item there, so install_manifest.txt would list each installed
#   path cut in two at it, and removing the listed files would remove other files than ours;
# - a backslash: CMake takes it for a folder separator when it makes the folders and for a
#   plain character when it copies into them, so the install fails half done;
# - a control character (0x01 to 0x1F, 0x7F): an entry's values may hold none (a line end would
#   end the entry's line), and desktop-file-validate refuses the entry;
# - a byte that is not UTF-8: the entry's values must be UTF-8, so GLib refuses the entry
#   ("gio launch" cannot start it), the windows find no icon under such a path and the guide's
#   address (F1) names another file.
# DESTDIR, where a packager stages the files, is in neither: the manifest lists each file as it
# will be once the staged tree is installed, without it. It may not hold a backslash, which
# CMake turns into "/" when it copies, so that the files would be staged elsewhere than in the
# folder named.
include(${CMAKE_CURRENT_LIST_DIR}/InstallPrefix.cmake)

# The reason the prefix is refused for, or empty.
function(malvoren_refusal path out)
    set(reason "")
    string(HEX "${path}" hex)
    # UTF-8 checked byte by byte on the hexadecimal form (CMake's expressions read bytes): the
    # shortest form of each code point, no surrogates, nothing past U+10FFFF.
    set(tail "[89ab][0-9a-f]")
    set(utf8 "^([0-7][0-9a-f]|(c[2-9a-f]|d[0-9a-f])${tail}|e0[ab][0-9a-f]${tail}")
    string(APPEND utf8 "|e[1-9a-cef]${tail}${tail}|ed[89][0-9a-f]${tail}"
        "|f0[9ab][0-9a-f]${tail}${tail}|f[1-3]${tail}${tail}${tail}"
        "|f48[0-9a-f]${tail}${tail})*$")
    if(NOT hex MATCHES "${utf8}")
        string(CONCAT reason "the prefix holds a byte that is not UTF-8, and desktops cannot "
            "start a program whose path is not UTF-8 text from their menu")
    endif()
    # A control character named by its code, the line ends by what they would do.
    if(hex MATCHES "^(..)*(0[1-9a-f]|1[0-9a-f]|7f)")
        string(TOUPPER "${CMAKE_MATCH_2}" code)
        if(code STREQUAL "0A" OR code STREQUAL "0D")
            string(CONCAT reason "the prefix holds a line end, which would end the line of the "
                "menu entry that names the program")
        else()
            string(CONCAT reason "the prefix holds a control character (0x${code}), which the "
                "menu entry that names the program cannot hold")
        endif()
    endif()
    string(FIND "${path}" "%" at)
    if(at GREATER -1)
        string(CONCAT reason "the prefix holds a \"%\", and desktops built on GLib (GNOME, Xfce, "
            "Cinnamon, MATE) cannot start a program whose path holds one from their menu")
    endif()
    string(FIND "${path}" "\\" at)
    if(at GREATER -1)
        string(CONCAT reason "the prefix holds a backslash, which the install would take for a "
            "folder separator when it makes the folders and not when it fills them")
    endif()
    string(FIND "${path}" ";" at)
    if(at GREATER -1)
        string(CONCAT reason "the prefix holds a \";\", where install_manifest.txt would cut "
            "each installed path in two, and removing the files it lists would remove others")
    endif()
    set(${out} "${reason}" PARENT_SCOPE)
endfunction()

# A path as a message shows it: each control character as "\xHH", so that none of them reaches
# the terminal as it stands (an escape sequence would redraw it).
function(malvoren_shown path out)
    foreach(code RANGE 1 31)
        list(APPEND codes ${code})
    endforeach()
    foreach(code IN LISTS codes ITEMS 127)
        string(ASCII ${code} character)
        string(HEX "${character}" hex)
        string(TOUPPER "${hex}" hex)
        string(REPLACE "${character}" "\\x${hex}" path "${path}")
    endforeach()
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

malvoren_refusal("${malvoren_prefix_given}" malvoren_reason)
if(malvoren_reason)
    malvoren_shown("${malvoren_prefix_given}" malvoren_path)
    message(FATAL_ERROR "malvoren is not installed under \"${malvoren_path}\": "
        "${malvoren_reason}. Choose a prefix (and, for a relative one, a working directory) "
        "without \"%\", \";\", backslashes or control characters (line ends among them), and "
        "in UTF-8.")
endif()
string(FIND "${malvoren_destdir_given}" "\\" malvoren_at)
if(malvoren_at GREATER -1)
    malvoren_shown("${malvoren_destdir_given}" malvoren_path)
    message(FATAL_ERROR "malvoren is not installed into DESTDIR \"${malvoren_path}\": it holds "
        "a backslash, which CMake turns into \"/\" when it copies, so that the files would be "
        "staged elsewhere. Choose a DESTDIR without backslashes.")
endif()
