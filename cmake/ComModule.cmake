# Building plug-in modules that the COM loader opens with dlopen.
#
# add_com_module(<target> <sources...>)
#   A MODULE library named <target>.so (no "lib" prefix), compiled with hidden visibility and linked
#   with platform/com/module.map, so that it exports exactly DllCanUnloadNow, DllGetClassObject,
#   DllRegisterServer and DllUnregisterServer (define them in a source that includes
#   com/ModuleExports.h, which declares them visible). Links the com runtime; unresolved symbols fail
#   the link.
#
# add_exports_check(<target>)
#   A test, <target>_exports, that fails unless the module's defined dynamic symbols are exactly the
#   four exports.

set(COM_MODULE_MAP ${CMAKE_CURRENT_LIST_DIR}/../platform/com/module.map)
set(COM_EXPORTS_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckExports.cmake)

function(add_com_module target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${COM_MODULE_MAP})
  target_link_options(${target} PRIVATE
    "LINKER:--version-script=${COM_MODULE_MAP}"
    "LINKER:--no-undefined")
  target_link_libraries(${target} PRIVATE com)
endfunction()

function(add_exports_check target)
  if(CMAKE_NM)
    set(nm ${CMAKE_NM})
  else()
    set(nm nm)
  endif()
  add_test(NAME ${target}_exports
    COMMAND ${CMAKE_COMMAND} -DNM=${nm} -DMODULE=$<TARGET_FILE:${target}> -P ${COM_EXPORTS_CHECK_SCRIPT})
endfunction()
