# The manual page and the Debian package: `cpack -G DEB` in a build folder makes
# kestrova_<version>_amd64.deb (scripts/package_deb.sh builds, packages and checks it).

# Debian wants manual pages and change logs compressed with gzip -9n (no name, no time).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(man_page ${CMAKE_BINARY_DIR}/kestrova.1.gz)
add_custom_command(OUTPUT ${man_page}
  COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/docs/kestrova.1 > ${man_page}
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/kestrova.1 VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in
               ${CMAKE_BINARY_DIR}/changelog.Debian @ONLY)
# A native package (no Debian revision) names it changelog.gz.
set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_BINARY_DIR}/changelog.Debian > ${changelog}
  DEPENDS ${CMAKE_BINARY_DIR}/changelog.Debian VERBATIM)
add_custom_target(kestrova_docs ALL DEPENDS ${man_page} ${changelog})
install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VENDOR "Kestrova developers")
set(CPACK_PACKAGE_CONTACT "Kestrova developers <packages@kestrova.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "automatic local backups of source-code folders")
# The summary is the synopsis line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrova watches project folders and, after each burst of changes, stores a\n\
snapshot: every distinct file content once, addressed by its SHA-256. Old\n\
snapshots are pruned; any version of a file, a selection or the whole folder\n\
can be restored, with a preview first. It has a Chinese desktop window (Qt)\n\
and an English command line.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# git names the ignore rule that leaves a file out; the window's Chinese needs a CJK font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "git, fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Folders the package shares with others are not its own.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
