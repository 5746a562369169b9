# The Windows release: `cpack -G ZIP` in a cross-build folder makes
# kestrova-<version>-windows-x86_64.zip holding kestrova.exe (which needs no DLLs beside it) and
# its licence.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright DESTINATION . RENAME LICENSE.txt)

set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VENDOR "Kestrova developers")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME kestrova-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
