# Run by `cmake --install` before any file is installed: makes each folder named in
# MALVOREN_INSTALL_FOLDERS (relative to the prefix), and every missing folder above it, with
# mode 755 whatever the umask. CMake makes the folders it installs into by mkdir, which the
# umask cuts down, CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS or not: under umask 077 "bin/"
# and "share/applications/" would be 700, and no other user could start the program or see its
# menu entry. The files themselves are given their modes by the install (644, the program 755).
# A folder that was there before keeps its mode: it is not ours.
# A relative prefix is taken against the working directory, as the install takes it.
get_filename_component(malvoren_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)

function(malvoren_make_folder folder)
    if(IS_DIRECTORY "${folder}")
        return()
    endif()
    get_filename_component(parent "${folder}" DIRECTORY)
    if(NOT parent STREQUAL folder)
        malvoren_make_folder("${parent}")
    endif()
    file(MAKE_DIRECTORY "${folder}")
    file(CHMOD "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endfunction()

foreach(folder IN LISTS MALVOREN_INSTALL_FOLDERS)
    malvoren_make_folder("$ENV{DESTDIR}${malvoren_prefix}/${folder}")
endforeach()
