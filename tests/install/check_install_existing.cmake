# cmake -DBUILD_DIR=<build tree> -DWORK=<empty folder of the test's own> -P check_install_existing.cmake
# Run under umask 077. The install meets folders that were there before it: a prefix of 700 as
# a user's own ~/.local, a share/ of 2775 as a group-shared /usr/local, a sticky 1777 folder,
# and share/icons as a link to a folder outside the prefix. Each keeps its mode, owner and bits
# (the outside one too: installed into, never changed); each folder the install makes is 755,
# and 2755 under a set-group-ID folder, which hands the bit on as mkdir does.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND sh -c umask OUTPUT_VARIABLE mask OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT mask STREQUAL "0077")
    message(FATAL_ERROR "run under umask 077, not ${mask}: the modes made would be the umask's")
endif()

# Folder (under WORK) | its mode before the install, empty for one the install makes | its mode
# after.
set(folders
    "prefix|700|700"
    "prefix/share|2775|2775"
    "prefix/share/malvoren|700|700"
    "prefix/share/malvoren/Guide|1777|1777"
    "prefix/bin||755"
    "prefix/share/applications||2755"
    "prefix/share/malvoren/Languages||755"
    "outside|711|711"
    "outside/icons|750|750"
    "outside/icons/hicolor|2775|2775"
    "outside/icons/hicolor/48x48|700|700"
    "outside/icons/hicolor/48x48/apps|1777|1777"
    "outside/icons/hicolor/128x128||2755"
    "outside/icons/hicolor/128x128/apps||2755"
    "outside/icons/hicolor/256x256||2755"
    "outside/icons/hicolor/256x256/apps||2755")

# Mode, owner and group of each folder, through links ("2775 0:0"), or "missing".
function(look_at out)
    set(seen "")
    foreach(row IN LISTS folders)
        string(REPLACE "|" ";" row "${row}")
        list(GET row 0 folder)
        execute_process(COMMAND stat -L -c "%a %u:%g" "${WORK}/${folder}"
            OUTPUT_VARIABLE state OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(state STREQUAL "")
            set(state missing)
        endif()
        list(APPEND seen "${folder}=${state}")
    endforeach()
    set(${out} "${seen}" PARENT_SCOPE)
endfunction()

foreach(row IN LISTS folders)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 folder)
    list(GET row 1 before)
    if(NOT before STREQUAL "")
        file(MAKE_DIRECTORY "${WORK}/${folder}")
    endif()
endforeach()
# Modes set last, from the deepest up, so that a folder of 700 above does not matter to whoever
# makes the folders.
list(REVERSE folders)
foreach(row IN LISTS folders)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 folder)
    list(GET row 1 before)
    if(NOT before STREQUAL "")
        execute_process(COMMAND chmod "${before}" "${WORK}/${folder}")
    endif()
endforeach()
list(REVERSE folders)
file(CREATE_LINK "${WORK}/outside/icons" "${WORK}/prefix/share/icons" SYMBOLIC)
# Run as root (a packager's /usr/local), some folders belong to someone else, as a shared
# prefix's do: they keep their owner too.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
    execute_process(COMMAND chown 65534:65534 "${WORK}/prefix/share/malvoren"
        "${WORK}/outside/icons/hicolor")
endif()
look_at(before)

set(failures "")
foreach(row IN LISTS folders)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 folder)
    list(GET row 1 mode)
    list(FIND before "${folder}=missing" at)
    if(mode STREQUAL "" AND at EQUAL -1)
        string(APPEND failures "${folder} is there before the install\n")
    elseif(NOT mode STREQUAL "" AND NOT ";${before};" MATCHES ";${folder}=${mode} ")
        message(FATAL_ERROR "${folder} could not be given mode ${mode}: ${before}")
    endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix "${WORK}/prefix"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()
look_at(after)

# Every folder: the mode of the table; one that was there keeps its owner as well.
foreach(row IN LISTS folders)
    string(REPLACE "|" ";" row "${row}")
    list(GET row 0 folder)
    list(GET row 1 was)
    list(GET row 2 mode)
    set(then "")
    set(now "")
    foreach(seen IN LISTS before)
        if(seen MATCHES "^${folder}=(.*)$")
            set(then "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    foreach(seen IN LISTS after)
        if(seen MATCHES "^${folder}=(.*)$")
            set(now "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    if(NOT now MATCHES "^${mode} ")
        string(APPEND failures "${folder}: ${now} after the install, not mode ${mode}\n")
    endif()
    if(NOT was STREQUAL "" AND NOT now STREQUAL then)
        string(APPEND failures "${folder} was ${then} and is ${now}\n")
    endif()
endforeach()

# The link is still the link, and the icons went through it into the folder outside.
file(READ_SYMLINK "${WORK}/prefix/share/icons" target)
if(NOT target STREQUAL "${WORK}/outside/icons")
    string(APPEND failures "share/icons leads to ${target}\n")
endif()
foreach(file outside/icons/hicolor/48x48/apps/malvoren.png
             outside/icons/hicolor/256x256/apps/malvoren.png prefix/share/malvoren/en.lng
             prefix/share/malvoren/Guide/smart.png prefix/bin/malvoren
             prefix/share/applications/malvoren.desktop)
    if(NOT EXISTS "${WORK}/${file}")
        string(APPEND failures "the install wrote no ${file}\n")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "Before the install:\n${before}\n${failures}")
endif()
file(REMOVE_RECURSE "${WORK}")
