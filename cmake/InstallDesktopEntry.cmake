# Run by `cmake --install`: writes the desktop entry for the prefix being installed into.
# MALVOREN_DESKTOP_TEMPLATE names the entry with @MALVOREN_EXEC@ and @MALVOREN_TRYEXEC@ in it;
# the entry is made at MALVOREN_DESKTOP_STAGED in the build tree, and installed from there as
# every other file is, so that install_manifest.txt lists it beside them.
# A relative prefix (`--prefix rel/usr`) is taken against the working directory, as the install
# takes it for the files: a menu entry's Exec and TryExec must be absolute, or the desktop
# (GLib) refuses it. DESTDIR is where the files are staged, not where the program will run: the
# entry names the program without it (`/bin/malvoren` for `--prefix /`).
include(${CMAKE_CURRENT_LIST_DIR}/InstallPrefix.cmake)
set(program "${malvoren_prefix}/bin/malvoren")
# The Exec key's own quoting: a path with anything beyond these characters goes in double
# quotes, with the characters that stay special inside them escaped by a backslash.
set(exec "${program}")
if(NOT exec MATCHES "^[A-Za-z0-9_./+-]+$")
    string(REPLACE [[\]] [[\\]] exec "${exec}")
    string(REPLACE [["]] [[\"]] exec "${exec}")
    string(REPLACE [[`]] [[\`]] exec "${exec}")
    string(REPLACE [[$]] [[\$]] exec "${exec}")
    set(exec "\"${exec}\"")
endif()
# No "%", backslash or control character can stand in the path: the install refuses such a
# prefix before it comes here. The file format's escapes stay, should that ever be loosened.
set(tryExec "${program}")
foreach(key exec tryExec)
    string(REPLACE [[\]] [[\\]] ${key} "${${key}}")
    string(REPLACE "\n" [[\n]] ${key} "${${key}}")
    string(REPLACE "\t" [[\t]] ${key} "${${key}}")
    string(REPLACE "\r" [[\r]] ${key} "${${key}}")
endforeach()
file(READ "${MALVOREN_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@MALVOREN_EXEC@" "${exec}" entry "${entry}")
string(REPLACE "@MALVOREN_TRYEXEC@" "${tryExec}" entry "${entry}")
file(WRITE "${MALVOREN_DESKTOP_STAGED}" "${entry}")
# As install(FILES) does: DESTDIR in front, a line of its own, and a place in the manifest.
file(INSTALL DESTINATION "${malvoren_prefix}/share/applications" TYPE FILE
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    FILES "${MALVOREN_DESKTOP_STAGED}")
