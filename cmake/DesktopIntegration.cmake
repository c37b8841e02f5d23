# The desktop entry, the icons in the hicolor theme and the AppStream metainfo, installed
# beside the program so that menus and software centres show it. The entry and the metainfo
# carry one ID (VARNEX_APP_ID), and the entry is named after it, so that software centres
# and Wayland compositors match the running program, its entry and its metainfo.

if(NOT VARNEX_APP_ID MATCHES "^[a-z][a-z0-9]*(\\.[a-z][a-z0-9_]*)+$")
    message(FATAL_ERROR "VARNEX_APP_ID \"${VARNEX_APP_ID}\" is not a reverse-DNS ID in lower case "
                        "(such as org.example.varnex)")
endif()
string(REGEX REPLACE "\\.[^.]*$" "" VARNEX_DEVELOPER_ID "${VARNEX_APP_ID}")

set(VARNEX_DESKTOP_DIR ${PROJECT_BINARY_DIR}/desktop)
set(VARNEX_DESKTOP_ENTRY_TEMPLATE ${PROJECT_SOURCE_DIR}/resources/varnex.desktop.in)

function(varnex_xml_escape text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The screenshot is the README's, published under the home page.
string(REGEX REPLACE "/+$" "" VARNEX_SCREENSHOT_URL "${VARNEX_HOME_PAGE}")
string(APPEND VARNEX_SCREENSHOT_URL "/docs/screenshot.png")
varnex_xml_escape("${VARNEX_HOME_PAGE}" VARNEX_HOME_PAGE_XML)
varnex_xml_escape("${VARNEX_SCREENSHOT_URL}" VARNEX_SCREENSHOT_URL_XML)
configure_file(${PROJECT_SOURCE_DIR}/resources/varnex.metainfo.xml.in
               ${VARNEX_DESKTOP_DIR}/${VARNEX_APP_ID}.metainfo.xml @ONLY)

# A build-tree copy of the entry for the configured prefix, for checking it without an install.
set(VARNEX_PROGRAM_PATH ${CMAKE_INSTALL_FULL_BINDIR}/Varnex)
configure_file(${VARNEX_DESKTOP_ENTRY_TEMPLATE} ${VARNEX_DESKTOP_DIR}/${VARNEX_APP_ID}.desktop @ONLY)

# The installed entry starts the program by its absolute path, so an install outside PATH
# (~/.local, /opt) still starts from the menu. That path is known only at install time:
# `cmake --install --prefix` and CPack choose the prefix then, so the entry is made then, in
# a folder of its own for each install so that two installs from one build never meet.
install(CODE "
    set(VARNEX_APP_ID [[${VARNEX_APP_ID}]])
    set(VARNEX_DESKTOP_ENTRY_TEMPLATE [[${VARNEX_DESKTOP_ENTRY_TEMPLATE}]])
    set(VARNEX_DESKTOP_DIR [[${VARNEX_DESKTOP_DIR}]])
    set(VARNEX_INSTALL_BINDIR [[${CMAKE_INSTALL_BINDIR}]])
    set(VARNEX_INSTALL_DATADIR [[${CMAKE_INSTALL_DATADIR}]])
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake)

# Rendered from the SVG drawings by resources/render-icons.sh; 32 px is also the window icon.
foreach(size IN ITEMS 16 22 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/Varnex-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${VARNEX_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/Varnex.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VARNEX_APP_ID}.svg)
install(FILES ${VARNEX_DESKTOP_DIR}/${VARNEX_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
