# Run by ctest in script mode: cmake -DBUILD_DIR=… -DCTEST=… -P CheckTestTimeouts.cmake
# Fails when any test of the build tree lacks a time limit: a test without one that hangs holds
# the whole run until CI's own limit ends it, with nothing to say which test it was.
execute_process(COMMAND "${CTEST}" --test-dir "${BUILD_DIR}" --show-only=json-v1
  RESULT_VARIABLE result OUTPUT_VARIABLE json ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest --show-only failed: ${err}")
endif()
string(JSON tests LENGTH "${json}" tests)
string(REGEX MATCHALL "\"name\" : \"TIMEOUT\"" limits "${json}")
list(LENGTH limits limited)
if(NOT limited EQUAL tests)
  math(EXPR missing "${tests} - ${limited}")
  message(FATAL_ERROR "${missing} of ${tests} tests have no TIMEOUT property")
endif()
message(STATUS "all ${tests} tests have a time limit")
