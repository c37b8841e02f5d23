# The desktop entry, the icon in the hicolor theme and the AppStream metainfo, installed
# beside the program so that menus and software centres show it.

set(VARNEX_APPSTREAM_ID org.example.Varnex)
set(VARNEX_DESKTOP_DIR ${PROJECT_BINARY_DIR}/desktop)

string(REPLACE "&" "&amp;" VARNEX_HOME_PAGE_XML "${VARNEX_HOME_PAGE}")
string(REPLACE "<" "&lt;" VARNEX_HOME_PAGE_XML "${VARNEX_HOME_PAGE_XML}")
configure_file(${PROJECT_SOURCE_DIR}/resources/${VARNEX_APPSTREAM_ID}.metainfo.xml.in
               ${VARNEX_DESKTOP_DIR}/${VARNEX_APPSTREAM_ID}.metainfo.xml @ONLY)

install(FILES ${PROJECT_SOURCE_DIR}/resources/Varnex.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/Varnex.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
install(FILES ${PROJECT_SOURCE_DIR}/resources/Varnex.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${VARNEX_DESKTOP_DIR}/${VARNEX_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
