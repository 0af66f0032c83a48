# cmake -DCHECK=<check_desktop_fact.cmake> -DFIXTURE=<folder> -DSCRATCH=<empty folder to make>
#       -P check_desktop_fact_test.cmake
# Runs the desktop-fact check on the fixture's sources and fails unless it refuses, naming every
# refused line of every kind of source it reads (at any depth, each line whole and alone), and
# each file it cannot read; and none of kept.h or of the room's own file. Then fails unless the
# check refuses a folder that is not there and one that holds no source.
cmake_minimum_required(VERSION 3.25)

# What the check says on `folder`, its lines read as one (CMake wraps a long message), into
# `said`; fails if it let the folder pass.
function(run_check folder)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${folder} -P ${CHECK}
        RESULT_VARIABLE result ERROR_VARIABLE err OUTPUT_VARIABLE out)
    string(APPEND err "${out}")
    string(REGEX REPLACE "[ \n]+" " " err "${err}")
    if(result EQUAL 0)
        message(FATAL_ERROR "the check let ${folder} pass: ${err}")
    endif()
    set(said "${err}" PARENT_SCOPE)
endfunction()

set(missing "")
function(expect text)
    string(REGEX REPLACE "[ \n]+" " " text "${text}")
    string(FIND "${said}" "${text}" at)
    if(at EQUAL -1)
        set(missing "${missing}  ${text}\n" PARENT_SCOPE)
    endif()
endfunction()

run_check(${FIXTURE})
# Files whose lines after the first, which says what the file is, are all refused: a header, a
# template, a source of another suffix deep in the tree, a build file.
foreach(name IN ITEMS platform/widgets/refused.h platform/base/refused.h.in
        windows/options/deep/refused.cc main/CMakeLists.txt)
    file(STRINGS ${FIXTURE}/${name} refused)
    list(REMOVE_AT refused 0)
    list(LENGTH refused count)
    if(count LESS 2)
        message(FATAL_ERROR "the fixture's ${name} lost its lines (${count})")
    endif()
    foreach(line IN LISTS refused)
        expect("src/${name}: ${line}")
    endforeach()
endforeach()
file(STRINGS ${FIXTURE}/platform/widgets/refused.h refused)
list(LENGTH refused count)
if(count LESS 12)
    message(FATAL_ERROR "the fixture's refused.h lost its lines (${count})")
endif()
# A list of CMake's would split a line at ';', join the lines after an unbalanced '[' and take a
# '\' at a line's end for the escape of the split: each refused line stands whole and alone.
set(odd "src/platform/widgets/odd_lines.cc")
expect("${odd}: int sides[2]; bool onX = kind == DesktopKind::X;")
expect("${odd}: #define ON_WAYLAND(kind) kind == DesktopKind::Wayland \\ ${odd}: && kind")
expect("${odd}: bool change = type == QEvent::ScreenChangeInternal;")
# What it cannot read is named, not passed over. nul_byte.cc: its first line, 83 characters and
# the newline, is read (84); the NUL, a newline and "bool onX = kind == DesktopKind::X;" with its
# newline (1 + 1 + 35) are not: 84 + 37 = 121.
expect("src/platform/widgets/nul_byte.cc: read 84 of its 121 bytes")
expect("src/platform/widgets/notes.txt: a file of a kind the check does not read")
if(missing)
    message(FATAL_ERROR "the check did not name:\n${missing}It said: ${said}")
endif()
foreach(kept IN ITEMS kept.h room.h display_handshakes.cpp)
    string(FIND "${said}" "${kept}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "the check named ${kept}, which it must let be: ${said}")
    endif()
endforeach()

# A check that reads nothing would pass on anything.
run_check(${FIXTURE}/absent)
expect("no source folder to read")
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
run_check(${SCRATCH})
expect("no source read under")
if(missing)
    message(FATAL_ERROR "the check did not refuse a tree with nothing to read:\n${missing}")
endif()
