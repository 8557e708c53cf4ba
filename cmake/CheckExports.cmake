# cmake -DNM=<nm> -DMODULE=<file> -P CheckExports.cmake
# Fails unless the defined dynamic symbols of MODULE are exactly the four module exports. Absolute
# symbols (type A: the linker's version nodes) name no code or data and are ignored.
set(expected DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer)

execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}: ${errors}")
endif()

string(REPLACE "\n" ";" lines "${output}")
set(found)
foreach(line IN LISTS lines)
  # "<address> <type> <name>[@@version]"
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^@ ]+)")
    if(NOT CMAKE_MATCH_1 STREQUAL "A")
      list(APPEND found ${CMAKE_MATCH_2})
    endif()
  endif()
endforeach()
list(SORT found)

if(NOT found STREQUAL expected)
  set(extra ${found})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${found})
  message(FATAL_ERROR "${MODULE} exports the wrong symbols\n  unexpected: ${extra}\n  missing: ${missing}\n"
                      "nm output:\n${output}")
endif()
message(STATUS "${MODULE}: exports exactly ${expected}")
