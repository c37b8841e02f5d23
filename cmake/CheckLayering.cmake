# Fails when a source of one library includes what its layer may not see:
#   - by a quoted path, a header that is not among ALLOWED (the headers of the library itself
#     and of the libraries below it), or a path with "..". Quoted paths are written from the
#     source tree's root (ROOT), so that each one shows its layer; a header generated into the
#     build (ui_*.h, BuildInfo.h) is the one exception;
#   - Qt Widgets by its module path (<QtWidgets/QWidget>, <QtWidgets>), which no include path
#     hides, unless WIDGETS is ON;
#   - a header of an operating system (<unistd.h>, <fcntl.h>, <dirent.h>, <sys/...>,
#     <linux/...>, <windows.h> and the like), unless the source is one of a system's side of
#     the services (platform/posix/, platform/windows/): everything else, the portable
#     headers of the services included, is the same on every system.
# The rule follows the library's own list of sources, wherever a file lies.
#   cmake -DROOT=<source tree> -DLIBRARY=<name> -DSOURCES=<file> -DALLOWED=<file> [-DWIDGETS=ON]
#         -P CheckLayering.cmake
# SOURCES and ALLOWED name files holding one root-relative path per line.
cmake_minimum_required(VERSION 3.25)
get_filename_component(root "${ROOT}" REALPATH)
file(STRINGS "${SOURCES}" sources)
file(STRINGS "${ALLOWED}" allowed)
# The headers of the systems themselves, by their names in angle brackets, lowered (MinGW
# finds <Windows.h> too).
set(systemHeader "^(sys|linux|asm|bits|arpa|netinet)/|^(unistd|fcntl|dirent|pwd|grp|poll|dlfcn|termios|spawn|sched|pthread|syslog|utime|utmp|mntent|malloc|glob|fnmatch|ftw|libgen|wordexp|windows|winbase|windef|winnt|winreg|winerror|winioctl|winternl|shlobj|shlobj_core|shellapi|shobjidl|shlwapi|objbase|combaseapi|knownfolders|fileapi|handleapi|processthreadsapi|synchapi|io|direct|process|ntdef|aclapi|sddl)\\.h$")
set(crossings "")
foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(h|cpp)$")
        continue()
    endif()
    set(systemSide FALSE)
    if(source MATCHES "^platform/(posix|windows)/")
        set(systemSide TRUE)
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
        elseif(line MATCHES "include[ \t]*<([^>]*)>")
            string(TOLOWER "${CMAKE_MATCH_1}" header)
            if(header MATCHES "\\.\\." OR (NOT systemSide AND header MATCHES "${systemHeader}"))
                set(crosses TRUE)
            endif()
        endif()
        if(crosses)
            string(APPEND crossings "\n  ${source}: ${line}")
        endif()
    endforeach()
endforeach()
if(crossings)
    message(FATAL_ERROR "Sources of ${LIBRARY} include what their layer may not see:${crossings}")
endif()
