# The Windows program: Varnex.exe with its icon, manifest and version record, the DLLs and
# plugins it needs beside it in the build folder, and its two packages, made by
# `cpack` (scripts/windows does): an installer (NSIS: a Start-menu entry and an uninstaller)
# and a portable zip. Both hold the same folder: Varnex.exe, the Qt, MinGW and library DLLs,
# platforms/qwindows.dll and styles/qwindowsvistastyle.dll.
include(${CMAKE_CURRENT_LIST_DIR}/WindowsDeploy.cmake)
# The DLLs of the libraries built beside Qt (libjpeg, exiv2, ICU): all of that folder's.
file(GLOB VARNEX_WINDOWS_LIBRARY_DLLS ${VARNEX_WINDOWS_LIBS}/bin/*.dll)

target_sources(Varnex PRIVATE resources/windows/Varnex.rc)
set_property(SOURCE resources/windows/Varnex.rc APPEND PROPERTY OBJECT_DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/windows/Varnex.ico ${PROJECT_SOURCE_DIR}/resources/windows/Varnex.manifest)
# windres finds the icon and the manifest from the source tree's root, as the .rc names them.
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${PROJECT_SOURCE_DIR}")
varnex_windows_deploy(Varnex)

# The program's folder, as the packages lay it out: everything beside Varnex.exe.
install(TARGETS Varnex RUNTIME DESTINATION . COMPONENT program)
install(FILES $<TARGET_RUNTIME_DLLS:Varnex> DESTINATION . COMPONENT program)
varnex_windows_runtime_dlls(mingwRuntime)
install(FILES ${mingwRuntime} ${VARNEX_WINDOWS_LIBRARY_DLLS} DESTINATION . COMPONENT program)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms COMPONENT program)
if(TARGET Qt6::QWindowsVistaStylePlugin)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles COMPONENT program)
endif()
install(FILES README.md DESTINATION . COMPONENT program)

# The packages carry the version record's names: the company as vendor, Varnex as product.
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Varnex)
set(CPACK_PACKAGE_VENDOR "Corvale Software")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Varnex")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VARNEX_HOME_PAGE}")
set(CPACK_PACKAGE_FILE_NAME "Varnex-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Varnex)
# The Start-menu entry "Varnex" starts Varnex.exe, which lies in the folder itself (not bin\).
set(CPACK_PACKAGE_EXECUTABLES Varnex Varnex)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME Varnex)
set(CPACK_NSIS_PACKAGE_NAME Varnex)
set(CPACK_NSIS_INSTALLED_ICON_NAME Varnex.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/windows/Varnex.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/windows/Varnex.ico)
set(CPACK_NSIS_URL_INFO_ABOUT "${VARNEX_HOME_PAGE}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A program for the user who runs it (asInvoker): the settings in the registry and the state
# under %LOCALAPPDATA% are that user's, and the uninstaller leaves them.
set(CPACK_NSIS_MODIFY_PATH OFF)
# The zip unpacks into one folder named after it, which holds the program's folder as is
# (the installer, which has a folder of its own, ignores this).
set(CPACK_ZIP_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
