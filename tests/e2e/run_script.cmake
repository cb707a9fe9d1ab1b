# Runs one scenario with the real executable from an empty data directory and checks how it
# ends: the exit status and, when given, a pattern its error output must contain.
#
#   cmake -DTOURGUIDE=EXE -DSCRIPT=FILE -DDATA_DIR=DIR [-DEXPECT_EXIT=N] [-DEXPECT_ERROR=REGEX]
#         -P run_script.cmake [-- MORE OPTIONS FOR THE EXECUTABLE]

foreach(var TOURGUIDE SCRIPT DATA_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run_script.cmake needs -D${var}=...")
  endif()
endforeach()
if(NOT DEFINED EXPECT_EXIT)
  set(EXPECT_EXIT 0)
endif()

set(options)
set(past_dashes FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(past_dashes)
    list(APPEND options "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(past_dashes TRUE)
  endif()
endforeach()

# A store left by an earlier run would change what the scenario sees.
file(REMOVE_RECURSE "${DATA_DIR}")
execute_process(
  COMMAND "${TOURGUIDE}" --headless --script "${SCRIPT}" --data-dir "${DATA_DIR}" ${options}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
message("${out}${err}")

if(NOT "${status}" STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "tourguide ended with ${status}, expected ${EXPECT_EXIT}")
endif()
if(DEFINED EXPECT_ERROR AND NOT err MATCHES "${EXPECT_ERROR}")
  message(FATAL_ERROR "the error output lacks \"${EXPECT_ERROR}\"")
endif()
