# The Debian package of a workstation (scripts/package): what cmake/Install.cmake installs, under
# /usr. The libraries the programs link come from dpkg-shlibdeps, run when the package is made
# (cmake/PackageDepends.cmake); the packages loaded at run time rather than linked (Qt's SQL drivers
# and platform plug-ins, a CJK font) are listed here and match the run-time part of scripts/setup.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ov-cancelscrap)
set(CPACK_PACKAGE_VERSION ${MES_RELEASE})
set(CPACK_PACKAGE_VENDOR "OV_CancelScrap")
set(CPACK_PACKAGE_CONTACT "${MES_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MES_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cancel-scrap rule of an MES workstation, with its host")
# The extended description (the summary above is its first line), in lines of at most 79 characters.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The rule module OV_CancelScrap.so undoes the scrap of a lot: an operator picks
a reason and types a comment, and the rule records the cancellation in the
host and in the site database and recomputes the lot's status.
.
The package also holds mes-host, the host that sets up a workstation and runs
the rule in its windows, and mes-alarms, the console that shows the alarms
the workstations publish. The site database is an SQLite file or a
PostgreSQL server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# CPack's own dpkg-shlibdeps run would also add ldconfig calls to postinst and postrm for the
# private libraries in lib/ov-cancelscrap, which no linker cache should hold.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(MES_RUNTIME_DEPENDS
  "libqt6sql6-sqlite, qt6-qpa-plugins, fonts-wqy-microhei | fonts-noto-cjk")
file(READ ${CMAKE_SOURCE_DIR}/cmake/PackageDepends.cmake package_depends)
string(CONFIGURE "${package_depends}" package_depends @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake CONTENT "${package_depends}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)

include(CPack)
