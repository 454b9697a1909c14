# SPDX-License-Identifier: GPL-3.0-or-later
# Draws the editor for program 0 with the render tool and compares the
# PNG's hash with the one checked in, so every drawing change is seen.
#   cmake -DRENDER=... -DPLUGIN=... -DOUT=... -DEXPECTED=... -P this
# Without EXPECTED (the Windows picture, whose text is the system's own
# rasterisation) only the PNG's signature and size are checked; EMULATOR,
# when given, runs the tool (wine for a Windows build).
set(emulator "")
if(EMULATOR)
  set(emulator ${EMULATOR})
endif()
execute_process(
  COMMAND ${emulator} ${RENDER} --plugin ${PLUGIN} --editor-png ${OUT} --program 0
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tanglewire-render failed (${rc}): ${out}${err}")
endif()
message(STATUS "editor picture: ${OUT}")
if(NOT EXPECTED)
  file(READ ${OUT} head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  string(SUBSTRING "${head}" 24 8 chunk)
  string(SUBSTRING "${head}" 32 16 size)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT chunk STREQUAL "49484452")
    message(FATAL_ERROR "${OUT} is not a PNG")
  endif()
  if(NOT size STREQUAL "0000035300000137")  # 851 x 311
    message(FATAL_ERROR "${OUT}: size ${size}, expected 851 x 311")
  endif()
  return()
endif()
file(SHA256 ${OUT} actual)
file(READ ${EXPECTED} expected)
string(STRIP "${expected}" expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "editor picture changed: sha256 ${actual}, checked in ${expected}.\n"
    "Look at ${OUT}; if the change is intended, write the new hash into ${EXPECTED}.")
endif()
