# The Debian package of a workstation (scripts/package): what cmake/Install.cmake installs, under
# /usr. Library dependencies come from dpkg-shlibdeps; the packages that are loaded at run time
# rather than linked (Qt's SQLite driver and platform plug-ins, a CJK font) are listed here and
# match the run-time part of scripts/setup.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ov-cancelscrap)
set(CPACK_PACKAGE_VERSION ${MES_RELEASE})
set(CPACK_PACKAGE_VENDOR "OV_CancelScrap")
set(CPACK_PACKAGE_CONTACT "OV_CancelScrap maintainers <ov-cancelscrap@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cancel-scrap rule of the MES host, with mes-host and mes-alarms")
set(CPACK_PACKAGE_DESCRIPTION
  "The cancel-scrap rule module OV_CancelScrap.so, the stand-in MES host mes-host that loads and\n"
  "runs it on a workstation, and mes-alarms, which prints the alarms the hosts publish.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform libraries are the package's own: dpkg-shlibdeps finds them in the build tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, fonts-wqy-microhei | fonts-noto-cjk")

include(CPack)
