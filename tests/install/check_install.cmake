# cmake -DBUILD_DIR=<build tree> -DPREFIX=<empty folder to install into> -DHOME=<a user's home>
#       -DEXAMPLES=<examples/> -DVALIDATE=<desktop-file-validate> [-DGIO=<gio>]
#       -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/gio_launch.cmake)
file(REMOVE_RECURSE "${PREFIX}" "${HOME}")
# As the README installs: stripped.
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --strip --prefix ${PREFIX}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

set(failures "")

# Run under umask 077 (see CMakeLists.txt), the strictest a user keeps: every folder the
# install made (the prefix too, removed above) is 755 and every file 644, the program 755,
# so that every user can start it and load its menu entry and icons. The umask itself is
# checked, or a test started without it would pass on the default umask's modes.
execute_process(COMMAND sh -c umask OUTPUT_VARIABLE mask OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT mask STREQUAL "0077")
    message(FATAL_ERROR "run under umask 077, not ${mask}: the modes checked would be the "
                        "umask's")
endif()
# The prefix itself is "." here.
set(folders_expected . bin share share/applications share/icons share/icons/hicolor
    share/icons/hicolor/48x48 share/icons/hicolor/48x48/apps
    share/icons/hicolor/128x128 share/icons/hicolor/128x128/apps
    share/icons/hicolor/256x256 share/icons/hicolor/256x256/apps
    share/malvoren share/malvoren/Guide share/malvoren/Languages)
execute_process(COMMAND find "${PREFIX}" -printf "%y %m %P\\n"
    RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "find ${PREFIX} ended with ${status}:\n${err}")
endif()
string(REGEX MATCHALL "[^\n]+" listing "${listing}")
set(folders "")
set(file_count 0)
foreach(line IN LISTS listing)
    if(NOT line MATCHES "^([a-z]) ([0-7]+) ?(.*)$")
        string(APPEND failures "find wrote a line of no known form: ${line}\n")
        continue()
    endif()
    set(type "${CMAKE_MATCH_1}")
    set(mode "${CMAKE_MATCH_2}")
    set(name "${CMAKE_MATCH_3}")
    if(name STREQUAL "")
        set(name .)
    endif()
    if(type STREQUAL "d")
        list(APPEND folders "${name}")
        set(expected 755)
    elseif(type STREQUAL "f")
        math(EXPR file_count "${file_count} + 1")
        set(expected 644)
        if(name STREQUAL "bin/malvoren")
            set(expected 755)
        endif()
    else()
        string(APPEND failures "${name} is of type ${type}, neither a folder nor a file\n")
        continue()
    endif()
    if(NOT mode STREQUAL expected)
        string(APPEND failures "\"${name}\" is mode ${mode}, not ${expected}\n")
    endif()
endforeach()
list(SORT folders)
list(SORT folders_expected)
if(NOT folders STREQUAL folders_expected)
    string(REPLACE ";" ", " folders "${folders}")
    string(APPEND failures "the install made the folders [${folders}]\n")
endif()
# The program, the menu entry, three icons and the resources (at least the user guide, its
# five pictures and the language file).
if(file_count LESS 12)
    string(APPEND failures "the install wrote only ${file_count} files\n")
endif()

foreach(file bin/malvoren share/malvoren/en.lng share/malvoren/Languages
             share/malvoren/UserGuide.html share/malvoren/malvoren-48.png
             share/malvoren/malvoren-256.png share/applications/malvoren.desktop)
    if(NOT EXISTS "${PREFIX}/${file}")
        string(APPEND failures "missing ${file}\n")
    endif()
endforeach()

# Every picture that the user guide shows is installed beside it.
set(guide "${PREFIX}/share/malvoren/UserGuide.html")
if(EXISTS "${guide}")
    file(READ "${guide}" page)
    string(REGEX MATCHALL "<img src=\"[^\"]+\"" images "${page}")
    list(LENGTH images count)
    if(count LESS 5)
        string(APPEND failures "the user guide shows ${count} pictures, not the input and the "
                               "four methods\n")
    endif()
    foreach(image IN LISTS images)
        string(REGEX REPLACE "^<img src=\"([^\"]+)\"$" "\\1" image "${image}")
        if(NOT EXISTS "${PREFIX}/share/malvoren/${image}")
            string(APPEND failures "the user guide's picture ${image} is not installed\n")
        endif()
    endforeach()
endif()

# Each icon is a PNG of its folder's size: width and height are the 4-byte numbers at 16 and 20.
foreach(size 48 128 256)
    set(icon "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/malvoren.png")
    if(NOT EXISTS "${icon}")
        string(APPEND failures "missing the ${size} px icon\n")
        continue()
    endif()
    file(READ "${icon}" signature LIMIT 8 HEX)
    file(READ "${icon}" header OFFSET 16 LIMIT 8 HEX)
    math(EXPR hex "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${hex}" 2 -1 hex)
    string(LENGTH "${hex}" digits)
    math(EXPR pad "8 - ${digits}")
    string(REPEAT "0" ${pad} zeros)
    string(TOLOWER "${zeros}${hex}${zeros}${hex}" expected)
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT header STREQUAL expected)
        string(APPEND failures "the ${size} px icon is not a ${size} x ${size} PNG (${header})\n")
    endif()
endforeach()

# The entry starts the installed program by its full path, which holds a blank here and so is
# quoted; TryExec is a plain path.
set(entry "${PREFIX}/share/applications/malvoren.desktop")
if(EXISTS "${entry}")
    file(STRINGS "${entry}" lines)
    foreach(line "Exec=\"${PREFIX}/bin/malvoren\"" "TryExec=${PREFIX}/bin/malvoren"
                 "Icon=malvoren" "Type=Application" "Name=Malvoren Tool")
        if(NOT line IN_LIST lines)
            string(APPEND failures "the entry has no line ${line}\n")
        endif()
    endforeach()
    execute_process(COMMAND ${VALIDATE} "${entry}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0 OR NOT out STREQUAL "")
        string(APPEND failures "desktop-file-validate: ${out}\n")
    endif()
    # GLib's launcher, as GNOME and its kin use it, loads the entry and starts the program.
    if(GIO)
        malvoren_gio_launch(${GIO} "${entry}" "${HOME}" failures)
    endif()
endif()

# The installed program as a user runs it from a terminal without a display: a batch job on the
# example skin. Only what a user's session would set: the home folder and the XDG folders in it;
# none of the variables the tests use to move the program's folders.
set(skins "${HOME}/skins")
file(MAKE_DIRECTORY "${skins}")
file(COPY "${EXAMPLES}/tidewater.xml" "${EXAMPLES}/tidewater.png" DESTINATION "${skins}")
set(data "${HOME}/data")
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
        --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
        --unset=MALVOREN_APP_DIR --unset=MALVOREN_RESOURCES_DIR --unset=MALVOREN_HEADLESS
        "HOME=${HOME}" "XDG_DATA_HOME=${data}" "XDG_CONFIG_HOME=${HOME}/config"
        MALVOREN_OFFLINE=1
        "${PREFIX}/bin/malvoren" -w 1280 -h 960 -r simple
        "${skins}/tidewater.xml" "${skins}/tidewater-1280.xml"
    WORKING_DIRECTORY "${HOME}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    string(APPEND failures "the installed program's batch job ended with ${status}:\n${err}\n")
endif()
foreach(file "${skins}/tidewater-1280.xml" "${skins}/tidewater-1280.png")
    if(NOT EXISTS "${file}")
        string(APPEND failures "the batch job wrote no ${file}\n")
    endif()
endforeach()
# Relative names are taken from the working directory, never from the program's folder.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
        --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
        --unset=MALVOREN_APP_DIR --unset=MALVOREN_RESOURCES_DIR --unset=MALVOREN_HEADLESS
        "HOME=${HOME}" "XDG_DATA_HOME=${data}" "XDG_CONFIG_HOME=${HOME}/config"
        MALVOREN_OFFLINE=1
        "${PREFIX}/bin/malvoren" -w 1280 -h 960 -r simple tidewater.xml relative.xml
    WORKING_DIRECTORY "${skins}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    string(APPEND failures "the batch job with relative names ended with ${status}:\n${err}\n")
endif()
foreach(file "${skins}/relative.xml" "${skins}/relative.png")
    if(NOT EXISTS "${file}")
        string(APPEND failures "the batch job with relative names wrote no ${file}\n")
    endif()
endforeach()
# The job log goes to the user's data folder, never beside the installed program (a folder
# on PATH, and under a system prefix one the user cannot write).
set(log "${data}/Malvoren Tool/Malvoren log.txt")
if(EXISTS "${log}")
    file(READ "${log}" record)
    if(NOT record MATCHES "Finished with XML" OR NOT record MATCHES "Picture Saved")
        string(APPEND failures "the job log does not record the job:\n${record}\n")
    endif()
else()
    string(APPEND failures "no job log in the user's data folder (${log})\n")
endif()
file(GLOB beside "${PREFIX}/bin/*")
if(NOT beside STREQUAL "${PREFIX}/bin/malvoren")
    string(APPEND failures "the program's folder holds more than the program: ${beside}\n")
endif()

# Removed as the README says, by the list the install wrote: nothing of ours stays behind (the
# program, its resources, the icons, the menu entry).
set(manifest "${BUILD_DIR}/install_manifest.txt")
file(STRINGS "${manifest}" listed)
foreach(file bin/malvoren share/malvoren/en.lng share/applications/malvoren.desktop
             share/icons/hicolor/48x48/apps/malvoren.png)
    if(NOT "${PREFIX}/${file}" IN_LIST listed)
        string(APPEND failures "install_manifest.txt does not list ${file}\n")
    endif()
endforeach()
execute_process(COMMAND sh -c "xargs -d '\\n' rm < \"$1\"" sh "${manifest}"
    RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    string(APPEND failures "removing the manifest's files ended with ${status}:\n${err}\n")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES false "${PREFIX}/*")
if(left)
    string(REPLACE ";" "\n" left "${left}")
    string(APPEND failures "left after the manifest's files were removed:\n${left}\n")
endif()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
file(REMOVE_RECURSE "${PREFIX}" "${HOME}")
