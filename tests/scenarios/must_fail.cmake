# Runs one scenario that must not pass: its exit status must be the one
# its "# exit: n" line names, and its output must match its
# "# fails with: regex" line.
file(STRINGS ${SCENARIO} exit_line REGEX "^# exit: ")
file(STRINGS ${SCENARIO} message_line REGEX "^# fails with: ")
if(NOT exit_line OR NOT message_line)
  message(FATAL_ERROR "${SCENARIO} lacks its '# exit:' or '# fails with:' line")
endif()
string(REGEX REPLACE "^# exit: " "" expected_exit "${exit_line}")
string(REGEX REPLACE "^# fails with: " "" expected_message "${message_line}")

# EMULATOR: what runs the tool when it was built for another system (Wine).
execute_process(COMMAND ${EMULATOR} ${TOOL} --quiet ${SCENARIO}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT status STREQUAL expected_exit)
  message(FATAL_ERROR "exit status ${status}, expected ${expected_exit}")
endif()
if(NOT "${out}${err}" MATCHES "${expected_message}")
  message(FATAL_ERROR "the output does not contain: ${expected_message}")
endif()
