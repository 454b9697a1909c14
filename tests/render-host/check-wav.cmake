# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the golden phrase to a WAV file and compares the SHA-256 of the
# whole file (header included) with the stored one: every platform's host
# writes the same file.
# Arguments: TOOL PLUGIN PHRASE FORMAT EXPECTED OUT [RUNNER]
execute_process(
  COMMAND ${RUNNER} ${TOOL} --plugin ${PLUGIN} ${PHRASE} -o ${OUT} --program 5 --rate 48000
          --block 100 --tail 0.5 --format ${FORMAT} --quiet
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "render failed (${rc}): ${err}")
endif()
file(SHA256 ${OUT} actual)
file(STRINGS ${EXPECTED} lines LIMIT_COUNT 1)
string(REGEX MATCH "^[0-9a-f]+" expected "${lines}")
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "${FORMAT} WAV file differs:\n  stored   ${expected}\n  written  ${actual}")
endif()
message(STATUS "${FORMAT} WAV file: ${actual}")
