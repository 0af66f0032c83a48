# Included by the install scripts: where the install goes, as CMake's own install rules take it.
# - malvoren_prefix: the prefix made absolute against the working directory (an install script
#   runs there, as its current source folder), with no "/" at its end; empty for the root.
#   `--prefix /` reaches the scripts as an empty CMAKE_INSTALL_PREFIX, the "/" cut off as any
#   prefix's last one is, and CMake's rules then put "bin" at "/bin": an empty prefix is the
#   root, never the working directory.
# - malvoren_destdir: DESTDIR made absolute against the working directory, as CMake's file
#   copies take a relative one; empty when there is none.
# - malvoren_root: where the prefix's files land, DESTDIR in front; empty for the root.
# - malvoren_prefix_given, malvoren_destdir_given: the two with the working directory in front
#   where they are relative, and nothing else changed: the forms above have their backslashes
#   turned into "/", and the check of what a path may hold must see them.
if(CMAKE_INSTALL_PREFIX STREQUAL "")
    set(malvoren_prefix "")
else()
    get_filename_component(malvoren_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE
        BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REGEX REPLACE "/+$" "" malvoren_prefix "${malvoren_prefix}")
endif()
set(malvoren_destdir "$ENV{DESTDIR}")
if(NOT malvoren_destdir STREQUAL "")
    get_filename_component(malvoren_destdir "${malvoren_destdir}" ABSOLUTE
        BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REGEX REPLACE "/+$" "" malvoren_destdir "${malvoren_destdir}")
endif()
set(malvoren_root "${malvoren_destdir}${malvoren_prefix}")
foreach(malvoren_given prefix destdir)
    if(malvoren_given STREQUAL "prefix")
        set(malvoren_path "${CMAKE_INSTALL_PREFIX}")
    else()
        set(malvoren_path "$ENV{DESTDIR}")
    endif()
    if(NOT malvoren_path STREQUAL "" AND NOT malvoren_path MATCHES "^/")
        set(malvoren_path "${CMAKE_CURRENT_SOURCE_DIR}/${malvoren_path}")
    endif()
    set(malvoren_${malvoren_given}_given "${malvoren_path}")
endforeach()
