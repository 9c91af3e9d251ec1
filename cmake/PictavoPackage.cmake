# Installing and the Debian package. `cmake --install build` puts the program, its capture
# library, the desktop entry, the MIME type, the icons and the help page under the prefix;
# `cpack -G DEB` in build/ makes a .deb of the same files, its dependencies worked out from
# the shared libraries by dpkg-shlibdeps.
include(GNUInstallDirs)

# Lensora is the program's own library, not one for other programs: it goes into a private
# folder that the installed executable finds relative to itself.
set(PICTAVO_PRIVATE_LIBDIR lib/pictavo)
install(TARGETS lensora LIBRARY DESTINATION ${PICTAVO_PRIVATE_LIBDIR})
file(RELATIVE_PATH PICTAVO_BIN_TO_LIB /${CMAKE_INSTALL_BINDIR} /${PICTAVO_PRIVATE_LIBDIR})
set_target_properties(pictavo PROPERTIES INSTALL_RPATH "\$ORIGIN/${PICTAVO_BIN_TO_LIB}")
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pictavo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pictavo)
set(CPACK_PACKAGE_VENDOR QBMSoft)
set(CPACK_PACKAGE_CONTACT "Pictavo maintainers <pictavo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "grab still images from videos and cameras into a library")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Pictavo takes frames from video files, played and stepped through frame by frame, and from "
  "live cameras and capture cards (V4L2), and files each as an image (BMP, JPEG, PNG, GIF or "
  "TIFF) with a thumbnail in a library of folders.")
# Installed under DESTDIR, so the install step leaves the desktop's caches to dpkg's triggers.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded as plug-ins, so no library names them: the SVG icons, TIFF reading and writing.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
include(CPack)
