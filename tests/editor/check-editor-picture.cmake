# Draws the editor for program 0 with the render tool and compares the
# PNG's hash with the one checked in, so every drawing change is seen.
#   cmake -DRENDER=... -DPLUGIN=... -DOUT=... -DEXPECTED=... -P this
execute_process(
  COMMAND ${RENDER} --plugin ${PLUGIN} --editor-png ${OUT} --program 0
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tanglewire-render failed (${rc}): ${out}${err}")
endif()
file(SHA256 ${OUT} actual)
file(READ ${EXPECTED} expected)
string(STRIP "${expected}" expected)
message(STATUS "editor picture: ${OUT}")
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "editor picture changed: sha256 ${actual}, checked in ${expected}.\n"
    "Look at ${OUT}; if the change is intended, write the new hash into ${EXPECTED}.")
endif()
