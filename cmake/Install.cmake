# What a workstation needs, laid out under the install prefix:
#
#   bin/mes-host, bin/mes-alarms
#   lib/ov-cancelscrap/          the platform's shared libraries and the rule module OV_CancelScrap.so
#   share/ov-cancelscrap/        schema.sql, schema-postgresql.sql and demo.sql (mes-host carries them;
#                                these are for reading and for sites that load them by hand), the
#                                caption files under INI/, the demo operator script under demo/
#   share/doc/ov-cancelscrap/    README.md, examples/host.ini, copyright, changelog.gz
#   share/man/man1/              mes-host.1.gz, mes-alarms.1.gz
#
# Every installed program and library finds the libraries beside it through an $ORIGIN-relative
# RPATH, so an installed tree runs from wherever it is put. The build tree keeps its own RPATH.
include(GNUInstallDirs)

# The package and `cmake --install` take what scripts/build made; installing builds nothing more.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(INSTALL_NAME ov-cancelscrap)
set(INSTALL_LIBDIR lib/${INSTALL_NAME})
set(INSTALL_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/${INSTALL_NAME})
set(INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${INSTALL_NAME})

set(INSTALL_PROGRAMS mes-host mes-alarms)
set(INSTALL_LIBRARIES mesplatform meshost_bus meslib_postgres OV_CancelScrap)

file(RELATIVE_PATH bin_to_lib /${CMAKE_INSTALL_BINDIR} /${INSTALL_LIBDIR})
set_target_properties(${INSTALL_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
set_target_properties(${INSTALL_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
# The build tree runs with the install RPATH too, its lib/ holding a link ov-cancelscrap -> . for
# it. A build RPATH would be rewritten in place when installing, and CMake pads one shorter than the
# install RPATH with empty entries, which the loader reads as the current folder: a program run
# from the build tree would first look for each library wherever it was started.
file(MAKE_DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
file(CREATE_LINK . ${CMAKE_BINARY_DIR}/${INSTALL_LIBDIR} SYMBOLIC)
set_target_properties(${INSTALL_PROGRAMS} ${INSTALL_LIBRARIES} PROPERTIES BUILD_WITH_INSTALL_RPATH ON)

install(TARGETS ${INSTALL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${INSTALL_LIBRARIES}
  LIBRARY DESTINATION ${INSTALL_LIBDIR}
  NAMELINK_SKIP)

install(FILES data/schema.sql data/schema-postgresql.sql data/demo.sql DESTINATION ${INSTALL_DATADIR})
install(FILES data/INI/Charset_BIG5.ini data/INI/Charset_EN.ini DESTINATION ${INSTALL_DATADIR}/INI)
install(FILES data/demo/cancel-scrap.script DESTINATION ${INSTALL_DATADIR}/demo)
install(FILES data/host.ini.example DESTINATION ${INSTALL_DOCDIR}/examples RENAME host.ini)
install(FILES README.md DESTINATION ${INSTALL_DOCDIR})

# The data a program finds beside itself (`mes-host setup` copies the caption files from
# ../share/ov-cancelscrap), laid out in the build tree as installed, so that build/bin/mes-host
# works as an installed one does.
foreach(file INI/Charset_BIG5.ini INI/Charset_EN.ini demo/cancel-scrap.script)
  configure_file(data/${file} ${CMAKE_BINARY_DIR}/${INSTALL_DATADIR}/${file} COPYONLY)
endforeach()

# The copyright file and the changelog, with the maintainer and copyright of the top CMakeLists.txt.
configure_file(cmake/debian/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)
configure_file(cmake/debian/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright DESTINATION ${INSTALL_DOCDIR})

# The changelog and the manual pages, compressed as Debian keeps them.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/doc/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog
  COMMENT "Compressing the changelog")
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${INSTALL_DOCDIR})
set(man_pages)
foreach(page mes-host.1 mes-alarms.1)
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page})
  set(output ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9nc ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing docs/man/${page}")
  list(APPEND man_pages ${output})
endforeach()
# (scripts/package builds this target for both.)
add_custom_target(man_pages ALL DEPENDS ${man_pages} ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
