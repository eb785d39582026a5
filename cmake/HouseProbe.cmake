# One house probe, run by ctest in script mode:
#   cmake -DSOURCE_DIR=… -DBUILD_DIR=… -DTARGET=… -DHEADER=… -P HouseProbe.cmake
# Passes only when the header exists in the source tree and the probe's library cannot see it.
# A probe of a header that is gone fails, so renaming a probed header cannot switch its probe off.
if(NOT EXISTS "${SOURCE_DIR}/${HEADER}")
  message(FATAL_ERROR "the probed header ${HEADER} does not exist; update the probe list in cmake/HouseChecks.cmake")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${TARGET}"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} compiled: ${HEADER} is reachable from where it may not be included")
endif()
string(REPLACE "." "\\." pattern "${HEADER}")
# gcc's and clang's words for a header that is not there.
if(NOT out MATCHES "${pattern}: No such file or directory" AND NOT out MATCHES "'${pattern}' file not found")
  message(FATAL_ERROR "${TARGET} failed for another reason than a missing ${HEADER}:\n${out}")
endif()
message(STATUS "${HEADER} is out of reach, as it should be")
