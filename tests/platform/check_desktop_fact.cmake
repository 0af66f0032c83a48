# cmake -DSOURCE_DIR=<src> -P check_desktop_fact.cmake
# Fails, naming file and line, where a source other than the desktop fact's own
# (platform/desktop/desktop.{h,cpp}) reads Qt's platform name or the switch of Qt's Wayland title
# bars: every other place asks platform::TheDesktop().
cmake_minimum_required(VERSION 3.25)
set(owners ${SOURCE_DIR}/platform/desktop/desktop.h ${SOURCE_DIR}/platform/desktop/desktop.cpp)
set(readers "")
file(GLOB_RECURSE sources ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
foreach(source IN LISTS sources)
    if(source IN_LIST owners)
        continue()
    endif()
    file(STRINGS ${source} lines REGEX "platformName|QT_WAYLAND_DISABLE_WINDOWDECORATION")
    foreach(line IN LISTS lines)
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
        string(STRIP "${line}" line)
        string(APPEND readers "src/${shown}: ${line}\n")
    endforeach()
endforeach()
if(readers)
    message(FATAL_ERROR "Qt's platform read outside the desktop fact (ask TheDesktop()):\n"
        "${readers}")
endif()
