# SPDX-License-Identifier: GPL-3.0-or-later
# Renders one program in blocks of BLOCK frames on the scalar path and on
# PATH, and fails unless both give the same samples (the same hash).
# Arguments: TOOL PLUGIN PHRASE PROGRAM BLOCK PATH OUT; RUNNER runs TOOL.
set(hashes)
foreach(p scalar ${PATH})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env TW_SIMD_PATH=${p}
            ${RUNNER} ${TOOL} --plugin ${PLUGIN} ${PHRASE} -o ${OUT} --program ${PROGRAM}
            --rate 44100 --block ${BLOCK} --tail 1 --format float --sha256 --quiet
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "render of program ${PROGRAM} on ${p} failed (${rc}): ${err}")
  endif()
  if(NOT out MATCHES "sha256 ([0-9a-f]+)")
    message(FATAL_ERROR "no hash in the tool's output: ${out}")
  endif()
  list(APPEND hashes ${CMAKE_MATCH_1})
endforeach()
list(GET hashes 0 scalar)
list(GET hashes 1 other)
if(NOT scalar STREQUAL other)
  message(FATAL_ERROR "program ${PROGRAM} in blocks of ${BLOCK}: ${PATH} renders ${other}, "
                      "the scalar path ${scalar}")
endif()
message(STATUS "program ${PROGRAM}, blocks of ${BLOCK}, ${PATH}: ${other}")
