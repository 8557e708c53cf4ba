# Run by cpack (CPACK_PROJECT_CONFIG_FILE, written by cmake/Package.cmake with the build's file
# names and MES_RUNTIME_DEPENDS): the package's Depends, the packages of the libraries that the programs and modules link
# (dpkg-shlibdeps on the build's files, our own libraries found in the build's lib/) and the
# run-time packages.
if(CPACK_GENERATOR STREQUAL "DEB")
  string(RANDOM LENGTH 8 tag)
  set(work "$<TARGET_FILE_DIR:mes-host>/../shlibdeps-${tag}")
  file(MAKE_DIRECTORY "${work}/debian")
  file(WRITE "${work}/debian/control" "")
  execute_process(
    COMMAND dpkg-shlibdeps "-l$<TARGET_FILE_DIR:mesplatform>" --ignore-missing-info -O
            "$<TARGET_FILE:mes-host>" "$<TARGET_FILE:mes-alarms>" "$<TARGET_FILE:mesplatform>"
            "$<TARGET_FILE:meshost_bus>" "$<TARGET_FILE:meslib_postgres>" "$<TARGET_FILE:OV_CancelScrap>"
    WORKING_DIRECTORY "${work}"
    OUTPUT_VARIABLE shlibdeps
    ERROR_VARIABLE shlibdeps_error
    RESULT_VARIABLE shlibdeps_result)
  file(REMOVE_RECURSE "${work}")
  if(NOT shlibdeps_result EQUAL 0 OR NOT shlibdeps MATCHES "shlibs:Depends=([^\n]*)")
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${shlibdeps_error}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, @MES_RUNTIME_DEPENDS@")
endif()
