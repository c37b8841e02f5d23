# The Debian package, made by `cpack -G DEB` (see scripts/package): the program with its
# desktop files and icons, its manual page, the README, and the copyright file and changelog
# Debian asks for.

set(VARNEX_MAINTAINER "Corvale Software <varnex@example.org>" CACHE STRING
    "The package's maintainer, as \"Name <address>\"")
if(NOT VARNEX_MAINTAINER MATCHES "^[^<>]+ <[^<> ]+@[^<> ]+>$")
    message(FATAL_ERROR "VARNEX_MAINTAINER \"${VARNEX_MAINTAINER}\" is not of the form \"Name <address>\"")
endif()

set(VARNEX_PACKAGE_NAME varnex)
set(VARNEX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${VARNEX_PACKAGE_NAME})
set(VARNEX_PACKAGE_FILES_DIR ${PROJECT_BINARY_DIR}/debian)

configure_file(${PROJECT_SOURCE_DIR}/resources/debian/copyright.in
               ${VARNEX_PACKAGE_FILES_DIR}/copyright @ONLY)
# Debian keeps changelogs and manual pages compressed, without a time stamp so that
# rebuilds are identical.
foreach(file IN ITEMS changelog Varnex.1)
    configure_file(${PROJECT_SOURCE_DIR}/resources/debian/${file}.in ${VARNEX_PACKAGE_FILES_DIR}/${file} @ONLY)
    add_custom_command(OUTPUT ${VARNEX_PACKAGE_FILES_DIR}/${file}.gz
                       COMMAND gzip -9 -n -c ${VARNEX_PACKAGE_FILES_DIR}/${file} > ${VARNEX_PACKAGE_FILES_DIR}/${file}.gz
                       DEPENDS ${VARNEX_PACKAGE_FILES_DIR}/${file}
                       VERBATIM)
endforeach()
add_custom_target(varnex_package_files ALL
                  DEPENDS ${VARNEX_PACKAGE_FILES_DIR}/changelog.gz ${VARNEX_PACKAGE_FILES_DIR}/Varnex.1.gz)

install(FILES ${PROJECT_SOURCE_DIR}/README.md
              ${VARNEX_PACKAGE_FILES_DIR}/copyright
              ${VARNEX_PACKAGE_FILES_DIR}/changelog.gz
        DESTINATION ${VARNEX_DOC_DIR})
# `man varnex` reads the same page as `man Varnex`.
file(CREATE_LINK Varnex.1.gz ${VARNEX_PACKAGE_FILES_DIR}/varnex.1.gz SYMBOLIC)
install(FILES ${VARNEX_PACKAGE_FILES_DIR}/Varnex.1.gz ${VARNEX_PACKAGE_FILES_DIR}/varnex.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The program's version record as Debian reads it: the version, the company as vendor (and
# in the default maintainer), the description as synopsis. Its Russian form is the desktop
# entry's Comment[ru] and the metainfo's Russian summary; "Freeware" is the copyright's licence.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VARNEX_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Corvale Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VARNEX_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VARNEX_HOME_PAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rename a group of files by a pattern")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Varnex renames, in one operation, every file of one extension in a folder
into a numbered series: a common name, an optional one-character separator,
a number of at least three digits and the extension in lower case, such as
Holiday_001.jpg and Holiday_002.jpg.

It asks before renaming, never overwrites an existing file, lists every
rename it makes, and can be cancelled while it runs. It speaks English and
Russian.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VARNEX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links come from dpkg-shlibdeps; the fonts stand in for the font
# the windows were designed with (see app/DesignedFont.cpp). Qt's own translations give the
# standard buttons and the folder browser the program's language, and Qt's Wayland plugin
# lets the program run as a native Wayland client instead of through Xwayland; xdg-open
# (xdg-utils) is how "Open folder" and the about box's link reach the desktop's programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2 | fonts-liberation | fonts-croscore")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland, xdg-utils")
set(CPACK_STRIP_FILES ON)
# Directories as Debian expects them, whatever the umask of the machine that builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
