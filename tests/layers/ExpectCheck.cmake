# Runs CheckLayers.cmake on one fixture tree and passes only when both its exit status and its
# output are the fixture's: with -DFAULT=<text> the check must fail and name that fault, without
# it the check must succeed. A message alone is not enough, since a check that only warned would
# still print it.
# -DSRC=<fixture folder> -DLAYERS=<as CheckLayers.cmake> [-DFAULT=<the fault line, literally>]
execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DSRC=${SRC}" "-DLAYERS=${LAYERS}" -P "${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
message("${output}")

if(DEFINED FAULT)
    if(status EQUAL 0)
        message(FATAL_ERROR "the check succeeded on a tree with a fault")
    endif()
    string(FIND "${output}" "${FAULT}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the check failed without naming the fault: ${FAULT}")
    endif()
else()
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the check failed on a tree without a fault (exit status ${status})")
    endif()
    if(NOT output MATCHES "every include within the layers")
        message(FATAL_ERROR "the check succeeded without saying so")
    endif()
endif()
