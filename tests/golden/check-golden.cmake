# SPDX-License-Identifier: GPL-3.0-or-later
# Renders one program and compares the hash of its samples with the stored one.
# Arguments: TOOL PLUGIN PHRASE PROGRAM EXPECTED OUT, or LV2 (a plug-in URI)
# and LV2_DIR (the folder of its bundle) in place of PLUGIN; RUNNER runs
# TOOL (wine for a Windows build).
if(DEFINED LV2)
  set(ENV{LV2_PATH} ${LV2_DIR})
  set(source --lv2 ${LV2})
else()
  set(source --plugin ${PLUGIN})
endif()
execute_process(
  COMMAND ${RUNNER} ${TOOL} ${source} ${PHRASE} -o ${OUT} --program ${PROGRAM}
          --rate 44100 --block 64 --tail 1 --format float --sha256 --quiet
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "render of program ${PROGRAM} failed (${rc}): ${err}")
endif()
if(NOT out MATCHES "sha256 ([0-9a-f]+)")
  message(FATAL_ERROR "no hash in the tool's output: ${out}")
endif()
set(actual ${CMAKE_MATCH_1})
file(STRINGS ${EXPECTED} lines LIMIT_COUNT 1)
string(REGEX MATCH "^[0-9a-f]+" expected "${lines}")
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "program ${PROGRAM} renders differently:\n"
                      "  stored   ${expected}\n  rendered ${actual}\n"
                      "If the change is intended, run tools/update-golden.sh and commit the hashes.")
endif()
message(STATUS "program ${PROGRAM}: ${actual}")
