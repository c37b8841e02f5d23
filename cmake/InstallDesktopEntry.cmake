# Install-time half of DesktopIntegration.cmake: writes the desktop entry for the prefix this
# install goes to and installs it. Run by `cmake --install` and by CPack.

foreach(_dir IN ITEMS BINDIR DATADIR)
    set(_${_dir} "${VARNEX_INSTALL_${_dir}}")
    if(NOT IS_ABSOLUTE "${_${_dir}}")
        set(_${_dir} "${CMAKE_INSTALL_PREFIX}/${_${_dir}}")
    endif()
endforeach()
set(VARNEX_PROGRAM_PATH "${_BINDIR}/Varnex")

string(RANDOM LENGTH 16 _install_id)
set(_staging "${VARNEX_DESKTOP_DIR}/install-${_install_id}")
configure_file("${VARNEX_DESKTOP_ENTRY_TEMPLATE}" "${_staging}/${VARNEX_APP_ID}.desktop" @ONLY)
file(INSTALL "${_staging}/${VARNEX_APP_ID}.desktop"
     DESTINATION "${_DATADIR}/applications"
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(REMOVE_RECURSE "${_staging}")
