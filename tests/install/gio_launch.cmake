# malvoren_gio_launch(<gio> <entry> <home> <variable to append failures to>)
# Starts the installed program through GLib's launcher, as GNOME and its kin start a menu entry,
# and proves that it really started: `gio launch` returns 0 as soon as it has spawned what the
# entry names, also when that path names no program (a "%" the launcher reads otherwise). So
# the program's debug log is switched on in the user's data folder (<home>/data), and the log's
# first lines, which the program writes as it starts, must appear there. Without a display the
# program then says so and ends at once.
function(malvoren_gio_launch gio entry home outVar)
    set(own "${home}/data/Malvoren Tool")
    file(REMOVE_RECURSE "${own}")
    file(MAKE_DIRECTORY "${own}")
    file(WRITE "${own}/debug.txt" "")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env
            --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
            --unset=MALVOREN_APP_DIR --unset=MALVOREN_RESOURCES_DIR --unset=MALVOREN_HEADLESS
            "HOME=${home}" "XDG_DATA_HOME=${home}/data" "XDG_CONFIG_HOME=${home}/config"
            MALVOREN_OFFLINE=1
            ${gio} launch "${entry}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(said "")
    if(NOT status EQUAL 0)
        set(said "gio launch ended with ${status}: ${out}\n")
    else()
        # The launcher does not wait for the program: its log comes a moment later (at most
        # 30 s on a loaded machine).
        set(log "")
        foreach(try RANGE 300)
            file(GLOB logs "${own}/Log_*.txt")
            if(logs)
                list(GET logs 0 log)
                file(READ "${log}" text)
                if(text MATCHES "# Open Tarquell")
                    break()
                endif()
            endif()
            execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.1)
        endforeach()
        if(NOT log)
            set(said "gio launch returned 0, but the program never started: no debug log in "
                     "${own}\n")
        elseif(NOT text MATCHES "^[0-9-]+ [0-9:]+ # -+\n[0-9-]+ [0-9:]+ # Open Tarquell\n")
            set(said "the program's debug log does not begin as a start writes it:\n${text}\n")
        endif()
    endif()
    file(REMOVE_RECURSE "${own}")
    set(${outVar} "${${outVar}}${said}" PARENT_SCOPE)
endfunction()
