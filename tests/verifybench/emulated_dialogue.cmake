# Runs a cross-built benchmark program under the emulator with a scripted
# UOV cyclic dialogue and compares its console text with the golden transcript.
if(NAME STREQUAL "verifybench256")
  set(golden ${DATA}/verifybench256_uov.txt)
else()
  set(golden ${DATA}/verifybench31_uov.txt)
endif()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.stdin "1\n3\n2\n2\n")
execute_process(COMMAND ${EMULATOR} ${PROGRAM}
                INPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.stdin
                OUTPUT_VARIABLE out
                RESULT_VARIABLE status
                TIMEOUT 240)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAME} ended with status ${status}")
endif()
# Windows console output ends its lines with carriage returns.
string(REPLACE "\r" "" out "${out}")
file(READ ${golden} expected)
string(LENGTH "${expected}" length)
string(SUBSTRING "${out}" 0 ${length} head)
string(SUBSTRING "${out}" ${length} -1 report)
if(NOT head STREQUAL expected)
  message(FATAL_ERROR "prompts differ:\n${head}\n--- expected ---\n${expected}")
endif()
if(NOT report MATCHES "^Time Elapsed in  Micro-Seconds for Signature Verification\nAverage Time: [0-9.e+-]+\nMaximum Time: [0-9.e+-]+\nMinimum Time: [0-9.e+-]+\n\nNumber of Cpu Cycles used for Signature Verification\nAverage Cpu Cycles: [0-9]+\nMaximum Cpu Cycles: [0-9]+\nMinimum Cpu Cycles: [0-9]+$")
  message(FATAL_ERROR "unexpected report:\n${report}")
endif()
