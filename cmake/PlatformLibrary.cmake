# The platform's stand-ins (com, ado, toolkit, meslib, meshost) are one shared library,
# libmesplatform.so, so that the host and the plug-in use one copy of each and a program loads one
# library of ours instead of five: the dynamic linker passes every object of a program's scope for
# each symbol it looks up, so each further library slows every start. Each platform folder offers:
#   NAME_api      its headers and what they need, for the other platform folders' sources
#   NAME_objects  its compiled sources, which become part of libmesplatform.so
#   NAME          for everything outside the platform: NAME_api and the shared library
add_library(mesplatform SHARED)
# Calls inside the library go straight to its own functions instead of through a symbol lookup.
target_link_options(mesplatform PRIVATE "LINKER:-Bsymbolic-functions")
target_link_options(mesplatform PRIVATE "LINKER:--version-script=${CMAKE_CURRENT_LIST_DIR}/mesplatform.map")
set_property(TARGET mesplatform APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/mesplatform.map)

# Declares the folder's part once NAME_api and NAME_objects exist.
function(mes_platform_part name)
  # Inline functions of the headers stay inside the library rather than exported one by one.
  set_target_properties(${name}_objects PROPERTIES VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(mesplatform PRIVATE ${name}_objects)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${name}_api mesplatform)
endfunction()
