# varnex_windows_deploy(<target>): after each build of a Windows program, the DLLs it needs
# are copied beside it, so that it runs as it would from its zip or installed folder: the Qt
# libraries it links, the platform plugin (platforms/qwindows.dll) and the native style
# (styles/), the MinGW C++ runtime and the DLLs listed in VARNEX_WINDOWS_LIBRARY_DLLS.
# windeployqt is not used: it reads the program with Windows' own loader and does not run
# from a cross build.
function(varnex_windows_runtime_dlls out)
    set(dlls "")
    foreach(name libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
            OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        get_filename_component(path "${path}" REALPATH)
        if(NOT EXISTS "${path}")
            message(FATAL_ERROR "The MinGW runtime ${name} is not where ${CMAKE_CXX_COMPILER} says")
        endif()
        list(APPEND dlls "${path}")
    endforeach()
    set(${out} "${dlls}" PARENT_SCOPE)
endfunction()

function(varnex_windows_deploy target)
    varnex_windows_runtime_dlls(runtime)
    set(commands
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_RUNTIME_DLLS:${target}> ${runtime}
                ${VARNEX_WINDOWS_LIBRARY_DLLS}
                $<TARGET_FILE_DIR:${target}>)
    foreach(plugin_dir_and_target platforms=Qt6::QWindowsIntegrationPlugin styles=Qt6::QWindowsVistaStylePlugin)
        string(REPLACE "=" ";" parts "${plugin_dir_and_target}")
        list(GET parts 0 plugin_dir)
        list(GET parts 1 plugin)
        if(TARGET ${plugin})
            list(APPEND commands
                COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/${plugin_dir}
                COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${plugin}>
                        $<TARGET_FILE_DIR:${target}>/${plugin_dir})
        elseif(plugin_dir STREQUAL "platforms")
            message(FATAL_ERROR "This Qt has no Windows platform plugin (${plugin})")
        endif()
    endforeach()
    add_custom_command(TARGET ${target} POST_BUILD ${commands} COMMAND_EXPAND_LISTS VERBATIM)
endfunction()
