# Writes a C++ source that defines `const char* const NAME` holding the bytes of INPUT, so that a
# program carries a file (an SQL script) from build time. Run as: cmake -DINPUT= -DOUTPUT= -DNAME= -P
# A missing INPUT gives an empty text (the demo data may not exist in every checkout).
if(EXISTS "${INPUT}")
  file(READ "${INPUT}" content HEX)
else()
  set(content "")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n"
  "namespace meshost::embedded {\n"
  "extern const char ${NAME}[];\n"
  "const char ${NAME}[] = {${bytes} '\\0'};\n"
  "}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
