# The upgrade steps of the site schema: data/upgrade/NNNN-what.sql, one file per step, each
# bringing a site to schema version NNNN. A file added there is a new step: the glob finds it, the
# site's schema version (MES_SCHEMA_VERSION) becomes its number, and mes-host embeds it.
#   MES_SCHEMA_STEPS     the step files, in order
#   MES_SCHEMA_VERSION   the schema version of this release: the last step's number (1 without any)
file(GLOB MES_SCHEMA_STEPS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/upgrade/*.sql)
list(SORT MES_SCHEMA_STEPS)
set(MES_SCHEMA_VERSION 1)
foreach(step IN LISTS MES_SCHEMA_STEPS)
  get_filename_component(name ${step} NAME)
  if(NOT name MATCHES "^([0-9][0-9][0-9][0-9])-[a-z0-9-]+\\.sql$")
    message(FATAL_ERROR "data/upgrade/${name}: a step is named NNNN-what.sql (NNNN the version it reaches)")
  endif()
  math(EXPR number "${CMAKE_MATCH_1}")
  math(EXPR expected "${MES_SCHEMA_VERSION} + 1")
  if(NOT number EQUAL expected)
    message(FATAL_ERROR "data/upgrade/${name}: schema version ${expected} is the next step, not ${number}")
  endif()
  set(MES_SCHEMA_VERSION ${number})
endforeach()
