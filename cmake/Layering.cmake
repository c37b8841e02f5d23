# varnex_check_layering(<target> [USES <targets below it>...] [WIDGETS])
# Before <target> builds, checks every .h and .cpp of its own list of sources: it may include
# its own headers and those of the targets it USES, and Qt Widgets only with WIDGETS. The
# headers of a system's side of the services (platform/posix/, platform/windows/) are the
# services' own: no target that uses them sees those.
# Call it once every target's sources are final.
function(varnex_check_layering target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "WIDGETS" "" "USES")
    set(headers "")
    foreach(library IN ITEMS ${target} ${arg_USES})
        get_target_property(librarySources ${library} SOURCES)
        foreach(source IN LISTS librarySources)
            if(NOT source MATCHES "\\.h$" OR IS_ABSOLUTE "${source}")
            elseif(library STREQUAL target OR NOT source MATCHES "^platform/(posix|windows)/")
                list(APPEND headers "${source}")
            endif()
        endforeach()
    endforeach()
    get_target_property(ownSources ${target} SOURCES)
    set(checked "")
    foreach(source IN LISTS ownSources)
        if(source MATCHES "\\.(h|cpp)$" AND NOT IS_ABSOLUTE "${source}")
            list(APPEND checked "${source}")
        endif()
    endforeach()
    set(folder ${CMAKE_CURRENT_BINARY_DIR}/layering)
    list(JOIN checked "\n" checkedText)
    list(JOIN headers "\n" headersText)
    file(CONFIGURE OUTPUT ${folder}/${target}.sources CONTENT "${checkedText}\n" @ONLY)
    file(CONFIGURE OUTPUT ${folder}/${target}.allowed CONTENT "${headersText}\n" @ONLY)
    set(widgets OFF)
    if(arg_WIDGETS)
        set(widgets ON)
    endif()
    add_custom_command(OUTPUT ${folder}/${target}.stamp
        COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR} -DLIBRARY=${target}
                -DSOURCES=${folder}/${target}.sources -DALLOWED=${folder}/${target}.allowed
                -DWIDGETS=${widgets} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckLayering.cmake
        COMMAND ${CMAKE_COMMAND} -E touch ${folder}/${target}.stamp
        DEPENDS cmake/CheckLayering.cmake ${checked} ${folder}/${target}.sources ${folder}/${target}.allowed
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        COMMENT "Checking the includes of ${target}")
    add_custom_target(${target}_layering_check DEPENDS ${folder}/${target}.stamp)
    add_dependencies(${target} ${target}_layering_check)
endfunction()
