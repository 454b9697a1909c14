# SPDX-License-Identifier: GPL-3.0-or-later
# A plug-in the tool cannot use: exit code 4 and one line on stderr that
# names the file and holds the cause.
# Arguments: TOOL PLUGIN CAUSE (a regular expression) [RUNNER]
if(NOT EXISTS "${PLUGIN}" AND NOT PLUGIN MATCHES "missing")
  message(FATAL_ERROR "${PLUGIN} is not there: build it first (./run build builds both Windows folders)")
endif()
execute_process(COMMAND ${RUNNER} ${TOOL} --plugin ${PLUGIN} --info
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(REPLACE "\r" "" err "${err}")
if(NOT rc EQUAL 4)
  message(FATAL_ERROR "exit code ${rc}, expected 4; stderr: ${err}")
endif()
string(REGEX MATCHALL "\n" newlines "${err}")
list(LENGTH newlines n)
if(NOT n EQUAL 1 OR NOT err MATCHES "\n$")
  message(FATAL_ERROR "stderr is not one line: '${err}'")
endif()
string(FIND "${err}" "tanglewire-render: cannot load plug-in ${PLUGIN}" at)
string(FIND "${err}" "tanglewire-render: ${PLUGIN}" at2)
if(at EQUAL -1 AND at2 EQUAL -1)
  message(FATAL_ERROR "stderr does not name ${PLUGIN}: ${err}")
endif()
if(NOT err MATCHES "${CAUSE}")
  message(FATAL_ERROR "stderr does not give the cause /${CAUSE}/: ${err}")
endif()
message(STATUS "${err}")
