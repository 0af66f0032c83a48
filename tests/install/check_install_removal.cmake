# cmake -DBUILD_DIR=<build tree> -DWORK=<empty folder of the test's own>
#       -DVALIDATE=<desktop-file-validate> -P check_install_removal.cmake
# Installs under prefixes with odd characters in them, and as a packager does, `--prefix /` into
# a DESTDIR (absolute or relative), each from a working folder of its own; then removes the
# install as the README says, by install_manifest.txt (DESTDIR in front of each line where there
# is one). Every installed file must go and nothing else: beside each install lie sentinel
# files named like the pieces the prefix would fall into if a path were cut at its odd
# character (a manifest that cut "x/a b" at the blank would have "x/a" removed), and, for the
# staged installs, named like the files the install puts in the prefix, in the working folder
# where a prefix taken for a relative one would put them. The menu entry made names the program
# where it will be once installed (never with DESTDIR in front) and passes
# desktop-file-validate.
cmake_minimum_required(VERSION 3.25)
# Each row: name | working folder (in WORK) | --prefix | DESTDIR (none if empty) | where the
# prefix's files land, relative to the working folder | the program's path in the menu entry
# (relative to the working folder if it does not start with "/") | sentinels, "," between them.
# A staged install's sentinels: where the prefix's files would go in the working folder, and
# a file the staging folder held before.
set(staged "bin/malvoren,share/malvoren/en.lng,stage/keep")
set(opt "opt/malvoren/bin/malvoren")
set(keep "stage/keep")
set(rows
    "Blank|blank|${WORK}/blank/a b||a b|a b/bin/malvoren|a,b"
    "Hash|hash|${WORK}/hash/a#b||a#b|a#b/bin/malvoren|a,b"
    "Apostrophe|apostrophe|${WORK}/apostrophe/it's||it's|it's/bin/malvoren|it,s"
    "Utf8|utf8|${WORK}/utf8/grüße||grüße|grüße/bin/malvoren|gr,e"
    "RootIntoDestdir|root|/|${WORK}/root/stage|stage|/bin/malvoren|${staged}"
    "RootIntoDestdirWithSemicolon|semi|/|${WORK}/semi/st<semi>age|st<semi>age|/bin/malvoren|st,age"
    "RootIntoRelativeDestdir|rootrel|/|stage|stage|/bin/malvoren|${staged}"
    "OptIntoRelativeDestdir|optrel|/opt/malvoren|stage|stage/opt/malvoren|/${opt}|${opt},${keep}")
string(ASCII 59 semi)
file(REMOVE_RECURSE "${WORK}")
set(manifest "${BUILD_DIR}/install_manifest.txt")
set(failures "")

# The files under a folder (not the folders), relative to it, sorted.
function(files_under folder out)
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${folder}" "${folder}/*")
    list(SORT found)
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

foreach(row IN LISTS rows)
    string(REPLACE "|" ";" fields "${row}")
    list(GET fields 0 name)
    list(GET fields 1 cwd)
    list(GET fields 2 prefix)
    list(GET fields 3 destdir)
    list(GET fields 4 root)
    list(GET fields 5 program)
    list(GET fields 6 sentinels)
    foreach(field destdir root)
        string(REPLACE "<semi>" "${semi}" ${field} "${${field}}")
    endforeach()
    string(REPLACE "," ";" sentinels "${sentinels}")
    set(cwd "${WORK}/${cwd}")
    file(MAKE_DIRECTORY "${cwd}")
    foreach(sentinel IN LISTS sentinels)
        file(WRITE "${cwd}/${sentinel}" "sentinel ${sentinel}\n")
    endforeach()
    files_under("${cwd}" before)

    execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${destdir}"
            ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix "${prefix}"
        WORKING_DIRECTORY "${cwd}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        string(APPEND failures "${name}: cmake --install failed:\n${out}\n")
        continue()
    endif()

    # Where the files landed: the program and its resources under the prefix, in DESTDIR.
    foreach(file bin/malvoren share/malvoren/en.lng share/applications/malvoren.desktop
                 share/icons/hicolor/48x48/apps/malvoren.png)
        if(NOT EXISTS "${cwd}/${root}/${file}")
            string(APPEND failures "${name}: no ${root}/${file}\n")
        endif()
    endforeach()
    set(entry "${cwd}/${root}/share/applications/malvoren.desktop")
    if(EXISTS "${entry}")
        if(NOT program MATCHES "^/")
            set(program "${cwd}/${program}")
        endif()
        # A path of more than letters, digits and "_./+-" is quoted in Exec (none here needs an
        # escape inside the quotes); TryExec is the plain path.
        set(exec "${program}")
        if(NOT exec MATCHES "^[A-Za-z0-9_./+-]+$")
            set(exec "\"${exec}\"")
        endif()
        file(STRINGS "${entry}" lines ENCODING UTF-8)
        foreach(line "Exec=${exec}" "TryExec=${program}")
            if(NOT line IN_LIST lines)
                string(APPEND failures "${name}: the entry has no line ${line}:\n${lines}\n")
            endif()
        endforeach()
        execute_process(COMMAND ${VALIDATE} "${entry}"
            RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
        if(NOT status EQUAL 0 OR NOT said STREQUAL "")
            string(APPEND failures "${name}: desktop-file-validate: ${said}\n")
        endif()
    endif()

    # The manifest names each file as it will be once installed; with DESTDIR in front, each is
    # a file of the install.
    # Read as UTF-8, or file(STRINGS) ends a line at each byte beyond ASCII.
    file(STRINGS "${manifest}" listed ENCODING UTF-8)
    list(LENGTH listed count)
    if(count LESS 12)
        string(APPEND failures "${name}: the manifest lists ${count} files:\n${listed}\n")
    endif()
    get_filename_component(landed "${cwd}/${root}" ABSOLUTE)
    foreach(file IN LISTS listed)
        set(staged "${destdir}${file}")
        if(NOT staged MATCHES "^/")
            set(staged "${cwd}/${staged}")
        endif()
        string(FIND "${staged}" "${landed}/" at)
        if(NOT at EQUAL 0 OR NOT EXISTS "${staged}")
            string(APPEND failures "${name}: the manifest lists ${file}, not a file installed\n")
        endif()
    endforeach()

    # As the README removes it, from the working folder of the install.
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${destdir}"
            sh -c "xargs -d '\\n' -I{} rm -- \"\$DESTDIR{}\" < \"\$1\"" sh "${manifest}"
        WORKING_DIRECTORY "${cwd}"
        RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        string(APPEND failures "${name}: removing the manifest's files ended with ${status}:\n"
                               "${err}\n")
    endif()
    files_under("${cwd}" after)
    if(NOT after STREQUAL before)
        string(REPLACE ";" "\n  " before "${before}")
        string(REPLACE ";" "\n  " after "${after}")
        string(APPEND failures "${name}: before the install:\n  ${before}\n"
                               "after its removal:\n  ${after}\n")
    endif()
    foreach(sentinel IN LISTS sentinels)
        if(EXISTS "${cwd}/${sentinel}")
            file(READ "${cwd}/${sentinel}" text)
            if(NOT text STREQUAL "sentinel ${sentinel}\n")
                string(APPEND failures "${name}: ${sentinel} now holds ${text}\n")
            endif()
        endif()
    endforeach()
endforeach()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE "${WORK}")
