# The hardening flags Debian builds its packages with (dpkg-buildflags with hardening=+all): stack
# protector and clash protection, control-flow protection, checked buffer functions, format checks,
# read-only relocations bound at start. Programs are position-independent already (Debian's
# compiler makes PIE by default; CMAKE_POSITION_INDEPENDENT_CODE for the libraries). The sanitizer
# and fuzz builds, which ship nothing, leave them out.
if(NOT MES_SANITIZE AND NOT MES_FUZZ)
  add_compile_options(-fstack-protector-strong -fstack-clash-protection -Wformat -Werror=format-security)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
    add_compile_options(-fcf-protection)
  endif()
  # _FORTIFY_SOURCE works only where the compiler optimizes.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
