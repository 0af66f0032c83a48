# cmake -DBUILD_DIR=<build tree> -DWORK=<an empty folder to work in> -P check_install_refused.cmake
# A prefix whose absolute path a desktop cannot launch is refused with a message that says why,
# before anything is installed and before any folder is made: as given, or through the working
# directory that a relative prefix is taken against. Each row: the working directory (in WORK),
# the prefix, what the refusal must say.
cmake_minimum_required(VERSION 3.25)
string(ASCII 10 lf)
string(ASCII 13 cr)
set(glib "the prefix holds a \"%\", and desktops built on GLib")
set(backslash "the prefix holds a backslash")
set(lineEnd "the prefix holds a line end")
set(notUtf8 "the prefix holds a byte that is not UTF-8")
string(ASCII 255 ff)
# "é" in Latin-1, as a folder made on a system of another locale names it.
string(ASCII 233 latin1)
set(rows
    "PercentInThePrefix|prefix place|${WORK}/prefix place/install prefix 100%|${glib}"
    "PercentInTheWorkingDirectory|pct%dir|rel|${glib}"
    "BackslashInTheRelativePrefix|plain|back\\slash|${backslash}"
    "LineEndInThePrefix|plain|li${lf}ne|${lineEnd}"
    "CarriageReturnInThePrefix|plain|cr${cr}here|${lineEnd}"
    "ByteFFInThePrefix|plain|bad${ff}byte|${notUtf8}"
    "Latin1InTheWorkingDirectory|caf${latin1}|rel|${notUtf8}")
file(REMOVE_RECURSE "${WORK}")
set(failures "")
foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 1 cwd)
    list(GET fields 2 prefix)
    list(GET fields 3 expected)
    set(cwd "${WORK}/${cwd}")
    file(REMOVE_RECURSE "${cwd}")
    file(MAKE_DIRECTORY "${cwd}")
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix "${prefix}"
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
    # Nothing made: no file and no folder, in the working directory or under an absolute prefix.
    file(GLOB_RECURSE made LIST_DIRECTORIES true "${cwd}/*")
    if(made)
        string(APPEND failures "${name}: made before the refusal: ${made}\n")
    endif()
    if(IS_ABSOLUTE "${prefix}" AND EXISTS "${prefix}")
        string(APPEND failures "${name}: the prefix ${prefix} was made before the refusal\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE "${WORK}")
