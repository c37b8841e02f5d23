# Configures the project afresh with a file planted into each library's list of sources
# (PLANTS: <library>=<file>, ...), then builds each library's include check alone: each
# must fail, naming the planted file. The planted files lie outside every library's folder,
# so a rule kept by folder would miss them.
#   cmake -DSOURCE_DIR=<tree> -DBINARY_DIR=<scratch> -DPLANTS=<list> -P PlantAndBuild.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${BINARY_DIR}")
string(REPLACE "," ";" plants "${PLANTS}")
execute_process(COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${BINARY_DIR}" -G Ninja
                        -DBUILD_TESTING=OFF "-DVARNEX_PLANTED_SOURCES=${PLANTS}"
                RESULT_VARIABLE configured OUTPUT_QUIET ERROR_VARIABLE configureErrors)
if(NOT configured EQUAL 0)
    message(FATAL_ERROR "The planted project did not configure:\n${configureErrors}")
endif()
set(unrefused "")
foreach(plant IN LISTS plants)
    string(REPLACE "=" ";" parts "${plant}")
    list(GET parts 0 library)
    list(GET parts 1 file)
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY_DIR}" --target ${library}_layering_check
                    RESULT_VARIABLE built OUTPUT_VARIABLE output ERROR_VARIABLE output)
    string(FIND "${output}" "${file}:" named)
    if(built EQUAL 0 OR named EQUAL -1)
        string(APPEND unrefused "\n  ${library} took ${file}")
    else()
        message(STATUS "${library} refused ${file}")
    endif()
endforeach()
file(REMOVE_RECURSE "${BINARY_DIR}")
if(unrefused)
    message(FATAL_ERROR "Planted includes the build let through:${unrefused}")
endif()
