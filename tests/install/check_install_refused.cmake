# cmake -DBUILD_DIR=<build tree> -DWORK=<an empty folder to work in> -P check_install_refused.cmake
# A prefix (or a DESTDIR) the install cannot carry through is refused with a message that
# says why, before anything is installed and before any folder is made: as given, or through
# the working directory that a relative one is taken against. A control character, and a byte
# that is no part of a UTF-8 character, is shown in the message by its code, never as it stands
# (an escape sequence would redraw the terminal); UTF-8 text beyond ASCII stays as it is.
# Each row: the working directory (in WORK), the prefix, DESTDIR (none if empty), what the
# refusal must say, and what it must show of the path (nothing to check if empty). A ";" stands
# as "<semi>" in the table, whose rows are items of a CMake list.
cmake_minimum_required(VERSION 3.25)
string(ASCII 10 lf)
string(ASCII 13 cr)
string(ASCII 1 soh)
string(ASCII 11 vt)
string(ASCII 27 esc)
string(ASCII 127 del)
string(ASCII 59 semi)
set(glib "the prefix holds a \"%\", and desktops built on GLib")
set(backslash "the prefix holds a backslash")
set(lineEnd "the prefix holds a line end")
set(notUtf8 "the prefix holds a byte that is not UTF-8")
set(semicolon "the prefix holds a \"<semi>\", where install_manifest.txt would cut each")
set(control "the prefix holds a control character")
set(entry "which the menu entry that names the program cannot hold")
set(destdirBackslash "it holds a backslash, which CMake turns into \"/\" when it copies")
string(ASCII 255 ff)
# "é" in Latin-1, as a folder made on a system of another locale names it.
string(ASCII 233 latin1)
# "é" in UTF-8, and the first byte of its two alone.
string(ASCII 195 c3)
string(ASCII 169 a9)
# "/" written in two bytes: an overlong form, which UTF-8 forbids.
string(ASCII 192 c0)
string(ASCII 175 af)
set(rows
    "PercentInThePrefix|prefix place|${WORK}/prefix place/install prefix 100%||${glib}"
    "PercentInTheWorkingDirectory|pct%dir|rel||${glib}"
    "BackslashInTheRelativePrefix|plain|back\\slash||${backslash}"
    "LineEndInThePrefix|plain|li${lf}ne||${lineEnd}"
    "CarriageReturnInThePrefix|plain|cr${cr}here||${lineEnd}"
    "ByteFFInThePrefix|plain|bad${ff}byte||${notUtf8}|/bad\\xFFbyte\""
    "Latin1InTheWorkingDirectory|caf${latin1}|rel||${notUtf8}|/caf\\xE9/rel\""
    "Utf8KeptBesideALatin1Byte|plain|caf${c3}${a9}-caf${latin1}||${notUtf8}|/caf${c3}${a9}-caf\\xE9\""
    "CutCharacterAtTheEnd|plain|cut${c3}||${notUtf8}|/cut\\xC3\""
    "OverlongSlash|plain|over${c0}${af}long||${notUtf8}|/over\\xC0\\xAFlong\""
    "SemicolonInThePrefix|semi|${WORK}/semi/semi<semi>colon||${semicolon}"
    "SemicolonInTheWorkingDirectory|semi<semi>colon|rel||${semicolon}"
    "Byte01InThePrefix|plain|a${soh}b||${control} (0x01), ${entry}"
    "EscapeInThePrefix|plain|${WORK}/plain/a${esc}cb||${control} (0x1B), ${entry}|/a\\x1Bcb\""
    "DeleteInThePrefix|plain|a${del}b||${control} (0x7F), ${entry}"
    "VerticalTabInThePrefix|plain|a${vt}b||${control} (0x0B), ${entry}"
    "BackslashInDestdir|plain|/usr|st\\age|${destdirBackslash}"
    "BackslashInAbsoluteDestdir|plain|/usr|${WORK}/plain/st\\age|${destdirBackslash}")
file(REMOVE_RECURSE "${WORK}")
set(failures "")
foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 1 cwd)
    list(GET fields 2 prefix)
    list(GET fields 3 destdir)
    list(GET fields 4 expected)
    set(shows "")
    list(LENGTH fields count)
    if(count GREATER 5)
        list(GET fields 5 shows)
    endif()
    foreach(field cwd prefix destdir expected shows)
        string(REPLACE "<semi>" "${semi}" ${field} "${${field}}")
    endforeach()
    set(cwd "${WORK}/${cwd}")
    file(REMOVE_RECURSE "${cwd}")
    file(MAKE_DIRECTORY "${cwd}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${destdir}"
            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix "${prefix}"
        WORKING_DIRECTORY "${cwd}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(status EQUAL 0)
        string(APPEND failures "${name}: the install under \"${prefix}\" succeeded\n")
    endif()
    string(REPLACE "\n" " " said "${out}")
    string(REGEX REPLACE " +" " " said "${said}")
    string(FIND "${said}" "${expected}" at)
    if(at EQUAL -1)
        string(APPEND failures "${name}: the refusal does not say \"${expected}\":\n${out}\n")
    endif()
    if(NOT shows STREQUAL "")
        string(FIND "${said}" "${shows}" at)
        if(at EQUAL -1)
            string(APPEND failures "${name}: the refusal does not show \"${shows}\":\n${out}\n")
        endif()
    endif()
    foreach(character soh vt esc del ff latin1 c0 af)
        string(FIND "${out}" "${${character}}" at)
        if(at GREATER -1)
            string(APPEND failures "${name}: the message holds a control character or a byte "
                                   "that is not UTF-8 as it stands\n")
        endif()
    endforeach()
    # Nothing made: no file and no folder, in the working directory or under an absolute prefix.
    file(GLOB_RECURSE made LIST_DIRECTORIES true "${cwd}/*")
    if(made)
        string(APPEND failures "${name}: made before the refusal: ${made}\n")
    endif()
    # With DESTDIR, whatever the prefix (an existing /usr here) is made inside it.
    set(made "${prefix}")
    if(NOT destdir STREQUAL "")
        set(made "${destdir}")
    endif()
    if(IS_ABSOLUTE "${made}" AND EXISTS "${made}")
        string(APPEND failures "${name}: ${made} was made before the refusal\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE "${WORK}")
