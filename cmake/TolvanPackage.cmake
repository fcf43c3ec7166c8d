# `cmake --install build --prefix PREFIX` and the Debian package
# (`cmake --build build --target package` makes build/tolvan_VERSION_ARCH.deb).
#   PREFIX/bin                  the programs of TOLVAN_USER_PROGRAMS
#   PREFIX/share/tolvan         the shipped files (data/files) and TOLVAN.XXX
#   PREFIX/share/man            the manual pages (man/)
#   PREFIX/share/doc/tolvan     copyright and changelog
# The programs find the shipped files there through the prefix compiled in
# and through the folder relative to their own (host/shipped_folders.h).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS ${TOLVAN_USER_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(GLOB shipped_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/files/*)
install(FILES ${shipped_files} ${CMAKE_BINARY_DIR}/dist/TOLVAN.XXX
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tolvan)

set(doc_dir ${CMAKE_BINARY_DIR}/packaging)
add_custom_command(
  OUTPUT ${doc_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${doc_dir}
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${doc_dir}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${doc_dir}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${doc_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvan)
set(CPACK_PACKAGE_VENDOR "TOLVAN developers")
set(CPACK_PACKAGE_CONTACT "TOLVAN developers <tolvan@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "modem communications package for bulletin boards and serial devices")
# The extended description; CPack puts the summary before it and a blank
# before each line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"TOLVAN is a terminal for calling bulletin board systems and serial
devices: over telnet through a virtual Hayes modem, over a real serial
port, or to a local program. It has a dialing directory, TTY, ANSI and
AVATAR emulation, XModem, ZModem and external transfer protocols, a click
bar and pull-down menus.

The package also holds qs, a full-screen text viewer, tolvan-install,
which unpacks the package's archive into a folder of the user's own, and
tolvan-phonebook, which brings published BBS lists into the dialing
directory.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends come from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# lrzsz for external ZModem and XModem programs; console-data for the window's PSF font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "lrzsz, console-data")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
