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

# One UTF-8 character in the hexadecimal form of text (CMake's expressions read bytes, and
# string(HEX) writes two lower-case digits a byte): the shortest form of each code point, no
# surrogates, nothing past U+10FFFF.
set(malvoren_utf8_tail "[89ab][0-9a-f]")
set(malvoren_utf8_character "([0-7][0-9a-f]|(c[2-9a-f]|d[0-9a-f])${malvoren_utf8_tail}")
string(APPEND malvoren_utf8_character
    "|e0[ab][0-9a-f]${malvoren_utf8_tail}|e[1-9a-cef]${malvoren_utf8_tail}${malvoren_utf8_tail}"
    "|ed[89][0-9a-f]${malvoren_utf8_tail}"
    "|f0[9ab][0-9a-f]${malvoren_utf8_tail}${malvoren_utf8_tail}"
    "|f[1-3]${malvoren_utf8_tail}${malvoren_utf8_tail}${malvoren_utf8_tail}"
    "|f48[0-9a-f]${malvoren_utf8_tail}${malvoren_utf8_tail})")

# The reason the prefix is refused for, or empty.
function(malvoren_refusal path out)
    set(reason "")
    string(HEX "${path}" hex)
    if(NOT hex MATCHES "^${malvoren_utf8_character}*$")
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

# A path as a message shows it: each control character, and each byte that is no part of a
# UTF-8 character, as "\xHH", so that none of them reaches the terminal as it stands (an escape
# sequence would redraw it, and a stray byte shows as a replacement mark, if at all, which says
# nothing of what to rename). The characters of UTF-8 text beyond ASCII stay as they are.
function(malvoren_shown path out)
    string(HEX "${path}" hex)
    string(LENGTH "${hex}" end)
    set(shown "")
    set(at 0)
    # Character by character on the hexadecimal form; a byte of the path is two digits of it.
    while(at LESS end)
        string(SUBSTRING "${hex}" ${at} -1 rest)
        set(length 2)
        if(rest MATCHES "^${malvoren_utf8_character}")
            string(LENGTH "${CMAKE_MATCH_1}" length)
        endif()
        string(SUBSTRING "${rest}" 0 ${length} digits)
        if(length EQUAL 2 AND NOT digits MATCHES "^([2-6][0-9a-f]|7[0-9a-e])$")
            string(TOUPPER "${digits}" digits)
            string(APPEND shown "\\x${digits}")
        else()
            math(EXPR byte "${at} / 2")
            math(EXPR bytes "${length} / 2")
            string(SUBSTRING "${path}" ${byte} ${bytes} character)
            string(APPEND shown "${character}")
        endif()
        math(EXPR at "${at} + ${length}")
    endwhile()
    set(${out} "${shown}" PARENT_SCOPE)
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
