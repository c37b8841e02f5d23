# Fails when a source of one library includes what its layer may not see:
#   - by a quoted path, a header that is not among ALLOWED (the headers of the library itself
#     and of the libraries below it), or a path with "..". Quoted paths are written from the
#     source tree's root (ROOT), so that each one shows its layer; a header generated into the
#     build (ui_*.h, BuildInfo.h) is the one exception;
#   - Qt Widgets by its module path (<QtWidgets/QWidget>, <QtWidgets>), which no include path
#     hides, unless WIDGETS is ON.
# The rule follows the library's own list of sources, wherever a file lies.
#   cmake -DROOT=<source tree> -DLIBRARY=<name> -DSOURCES=<file> -DALLOWED=<file> [-DWIDGETS=ON]
#         -P CheckLayering.cmake
# SOURCES and ALLOWED name files holding one root-relative path per line.
cmake_minimum_required(VERSION 3.25)
get_filename_component(root "${ROOT}" REALPATH)
file(STRINGS "${SOURCES}" sources)
file(STRINGS "${ALLOWED}" allowed)
set(crossings "")
foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(h|cpp)$")
        continue()
    endif()
    file(STRINGS "${root}/${source}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
        set(crosses FALSE)
        if(line MATCHES "include[ \t]*<QtWidgets[/>]")
            if(NOT WIDGETS)
                set(crosses TRUE)
            endif()
        elseif(line MATCHES "include[ \t]*\"([^\"]+)\"")
            set(path "${CMAKE_MATCH_1}")
            if(path MATCHES "^(ui_[A-Za-z0-9]+|BuildInfo)\\.h$")
            elseif(path MATCHES "\\.\\." OR NOT path IN_LIST allowed)
                set(crosses TRUE)
            endif()
        elseif(line MATCHES "include[ \t]*<[^>]*\\.\\.")
            set(crosses TRUE)
        endif()
        if(crosses)
            string(APPEND crossings "\n  ${source}: ${line}")
        endif()
    endforeach()
endforeach()
if(crossings)
    message(FATAL_ERROR "Sources of ${LIBRARY} include what their layer may not see:${crossings}")
endif()
