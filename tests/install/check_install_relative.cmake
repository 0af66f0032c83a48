# cmake -DBUILD_DIR=<build tree> -DWORK=<empty folder to work in> [-DGIO=<gio>]
#       -P check_install_relative.cmake
# `cmake --install --prefix rel/usr` from WORK: the files land under WORK/rel/usr, and the menu
# entry names the program by that absolute path, since a desktop refuses a relative Exec.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/gio_launch.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix rel/usr
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

set(failures "")
set(program "${WORK}/rel/usr/bin/malvoren")
if(NOT EXISTS "${program}")
    string(APPEND failures "the program is not at ${program}\n")
endif()
set(entry "${WORK}/rel/usr/share/applications/malvoren.desktop")
if(EXISTS "${entry}")
    file(STRINGS "${entry}" lines)
    # The work folder's path holds a blank, so Exec quotes it; TryExec is a plain path.
    foreach(line "Exec=\"${program}\"" "TryExec=${program}")
        if(NOT line IN_LIST lines)
            string(APPEND failures "the entry has no line ${line}:\n${lines}\n")
        endif()
    endforeach()
    if(GIO)
        malvoren_gio_launch(${GIO} "${entry}" "${WORK}" failures)
    endif()
else()
    string(APPEND failures "no menu entry at ${entry}\n")
endif()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE "${WORK}")
