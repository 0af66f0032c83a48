# Run by `cmake --install` before the files that go in them: makes each folder named in
# MALVOREN_INSTALL_FOLDERS (relative to the prefix), and every missing folder above it, with
# mode 755 whatever the umask; then installs each tree of MALVOREN_INSTALL_TREES (pairs
# "SOURCE_FOLDER|DESTINATION", the destination relative to the prefix) file by file, making its
# folders the same way.
#
# Only folders the install makes get a mode. A folder that was there before is not ours and
# keeps its mode, owner and bits (a user's ~/.local at 700, a shared /usr/local of 2775 whose
# setgid bit hands its group on, a sticky 1777 folder); one reached through a link (share/icons
# leading elsewhere) is installed into as it stands. So the trees are not installed with
# install(DIRECTORY), which sets its permissions on every destination folder it walks, made or
# not, and CMake's own folders are not relied on either: it makes them by mkdir, which the
# umask cuts down (700 under umask 077, so that no other user could start the program or read
# its menu entry), CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS or not.
#
# A folder is made by `mkdir -m 755`, which keeps the set-group-ID bit a folder takes from a
# parent that has it (2755): the group the parent hands on goes on being handed on, as `mkdir`
# and `install -d` do in such a folder.
# A relative prefix or DESTDIR is taken against the working directory, as the install takes
# it; `--prefix /` is the root.
include(${CMAKE_CURRENT_LIST_DIR}/InstallPrefix.cmake)

function(malvoren_make_folder folder)
    if(IS_DIRECTORY "${folder}")
        return()
    endif()
    get_filename_component(parent "${folder}" DIRECTORY)
    if(NOT parent STREQUAL folder)
        malvoren_make_folder("${parent}")
    endif()
    execute_process(COMMAND mkdir -m 755 -- "${folder}" RESULT_VARIABLE status
        ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "The folder ${folder} could not be made: ${error}")
    endif()
endfunction()

foreach(folder IN LISTS MALVOREN_INSTALL_FOLDERS)
    malvoren_make_folder("${malvoren_root}/${folder}")
endforeach()

foreach(tree IN LISTS MALVOREN_INSTALL_TREES)
    string(REPLACE "|" ";" tree "${tree}")
    list(GET tree 0 source)
    list(GET tree 1 destination)
    malvoren_make_folder("${malvoren_root}/${destination}")
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${source}" "${source}/*")
    list(SORT entries)
    set(folders .)
    foreach(entry IN LISTS entries)
        if(IS_DIRECTORY "${source}/${entry}")
            malvoren_make_folder("${malvoren_root}/${destination}/${entry}")
            list(APPEND folders "${entry}")
        endif()
    endforeach()
    # Each folder's files in one go, as install(FILES) would put them: a line each, a place in
    # install_manifest.txt, and mode 644 whatever the umask.
    foreach(folder IN LISTS folders)
        set(files "")
        foreach(entry IN LISTS entries)
            get_filename_component(parent "${entry}" DIRECTORY)
            if(parent STREQUAL "")
                set(parent .)
            endif()
            if(parent STREQUAL folder AND NOT IS_DIRECTORY "${source}/${entry}")
                list(APPEND files "${source}/${entry}")
            endif()
        endforeach()
        set(into "${malvoren_prefix}/${destination}")
        if(NOT folder STREQUAL .)
            string(APPEND into "/${folder}")
        endif()
        if(files)
            file(INSTALL DESTINATION "${into}" TYPE FILE
                PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
                FILES ${files})
        endif()
    endforeach()
endforeach()
