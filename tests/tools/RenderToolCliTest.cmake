# Runs the render tool with wrong arguments and checks that each run fails with a message
# and leaves no output file.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(out "${WORK_DIR}/out.wav")

function(expect_failure expected_message)
    execute_process(COMMAND "${TOOL}" ${ARGN}
        WORKING_DIRECTORY "${WORK_DIR}"
        RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
    if(result EQUAL 0)
        message(FATAL_ERROR "expected failure for: ${ARGN}")
    endif()
    if(NOT error MATCHES "${expected_message}")
        message(FATAL_ERROR "for ${ARGN}: expected '${expected_message}' in: ${error}")
    endif()
    file(GLOB leftovers "${WORK_DIR}/*" "${WORK_DIR}/.*")
    if(leftovers)
        message(FATAL_ERROR "for ${ARGN}: files left behind: ${leftovers}")
    endif()
endfunction()

expect_failure("no output file given")
expect_failure("unknown option --bogus" --bogus 1 "${out}")
expect_failure("--tempo needs a positive number" --tempo -5 "${out}")
expect_failure("--set needs ID=NUMBER" --set Swing "${out}")
expect_failure("unknown parameter 'Nope'" --seconds 0.1 --set Nope=3 "${out}")
expect_failure("input file not found" --input missing.wav "${out}")
expect_failure("folder does not exist" --seconds 0.1 "${WORK_DIR}/no/such/folder/out.wav")

file(WRITE "${WORK_DIR}/not-audio.wav" "this is not audio")
execute_process(COMMAND "${TOOL}" --input not-audio.wav "${out}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
if(result EQUAL 0 OR NOT error MATCHES "cannot read audio" OR EXISTS "${out}")
    message(FATAL_ERROR "unreadable input: result ${result}, ${error}")
endif()
file(REMOVE "${WORK_DIR}/not-audio.wav")

execute_process(COMMAND "${TOOL}" --seconds 0.5 --seed 7 --plot plot.png --editor editor.png "${out}"
    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
if(NOT result EQUAL 0 OR NOT EXISTS "${out}" OR NOT EXISTS "${WORK_DIR}/plot.png" OR NOT EXISTS "${WORK_DIR}/editor.png")
    message(FATAL_ERROR "a good render failed: ${result} ${error}")
endif()

# The window is drawn unzoomed: the PNG header holds 616 by 336.
file(READ "${WORK_DIR}/editor.png" size HEX OFFSET 16 LIMIT 8)
if(NOT size STREQUAL "0000026800000150")
    message(FATAL_ERROR "editor picture is not 616 by 336: ${size}")
endif()
