# Fails when a file of FOLDER
#   - includes, by a quoted path, anything that is not a file of FOLDER itself (such as
#     "app/Unit1.h" or "../app/Unit1.h"), or names a path with ".." in angle brackets, unless
#     OWN_HEADERS_ONLY is OFF (a layer that builds on other folders' headers). Quoted paths
#     are written from the source tree's root (ROOT), as every include of the project is, so
#     that each one shows its layer; a header generated into the build (ui_*.h, BuildInfo.h)
#     is the one exception;
#   - includes Qt Widgets by its module path (<QtWidgets/QWidget>, <QtWidgets>), which the
#     include paths do not hide, unless the file is one of WIDGETS_ALLOWED (names without
#     their extension: "Dialogs" for Dialogs.h and Dialogs.cpp).
# The include paths keep app/ and the bare widget headers (<QWidget>) out of sight of the
# services; this catches what they let through.
#   cmake -DFOLDER=<folder> -DROOT=<source tree> [-DOWN_HEADERS_ONLY=OFF] [-DWIDGETS_ALLOWED=Dialogs]
#         -P CheckLayering.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(folder "${FOLDER}" REALPATH)
get_filename_component(root "${ROOT}" REALPATH)
if(NOT DEFINED OWN_HEADERS_ONLY)
    set(OWN_HEADERS_ONLY ON)
endif()
file(GLOB files "${folder}/*.h" "${folder}/*.cpp")
set(crossings "")
foreach(file IN LISTS files)
    get_filename_component(name "${file}" NAME)
    get_filename_component(stem "${file}" NAME_WE)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS includes)
        set(crosses FALSE)
        if(line MATCHES "include[ \t]*<QtWidgets[/>]")
            if(NOT stem IN_LIST WIDGETS_ALLOWED)
                set(crosses TRUE)
            endif()
        elseif(line MATCHES "include[ \t]*\"([^\"]+)\"")
            set(path "${CMAKE_MATCH_1}")
            get_filename_component(included "${path}" REALPATH BASE_DIR "${root}")
            get_filename_component(includedFolder "${included}" DIRECTORY)
            if(path MATCHES "^(ui_[A-Za-z0-9]+|BuildInfo)\\.h$")
            elseif(NOT EXISTS "${included}" OR path MATCHES "\\.\\.")
                set(crosses TRUE)
            elseif(OWN_HEADERS_ONLY AND NOT includedFolder STREQUAL folder)
                set(crosses TRUE)
            endif()
        elseif(NOT OWN_HEADERS_ONLY)
        elseif(line MATCHES "include[ \t]*<[^>]*\\.\\.")
            set(crosses TRUE)
        endif()
        if(crosses)
            string(APPEND crossings "\n  ${name}: ${line}")
        endif()
    endforeach()
endforeach()
if(crossings)
    message(FATAL_ERROR "Files of ${folder} include headers from outside their layer:${crossings}")
endif()
