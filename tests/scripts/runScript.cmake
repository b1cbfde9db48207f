# Runs one script test: SCRIPT is copied into a fresh WORK/scripts folder and
# run from WORK by EFSCRIPT; what it prints must equal the .out file beside the
# script, and the exit status the .status file (0 when there is none). A .in
# file beside the script is piped to the host as typed lines. EMULATOR, when
# given, is the command that runs a cross-built host (its text output's
# CR LF line ends are read as plain line ends).
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/scripts)
file(COPY ${SCRIPT} DESTINATION ${WORK}/scripts)
# A <name>.files folder beside the script holds files that lie in the
# working folder when the host starts.
if(IS_DIRECTORY ${dir}/${name}.files)
  file(COPY ${dir}/${name}.files/ DESTINATION ${WORK})
endif()

set(expected_status 0)
if(EXISTS ${dir}/${name}.status)
  file(STRINGS ${dir}/${name}.status expected_status)
endif()

if(EXISTS ${dir}/${name}.in)
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${dir}/${name}.in
                  COMMAND ${EMULATOR} ${EFSCRIPT} scripts/${name}.cs
                  WORKING_DIRECTORY ${WORK}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULTS_VARIABLE results)
  list(GET results 1 status)
else()
  execute_process(COMMAND ${EMULATOR} ${EFSCRIPT} scripts/${name}.cs
                  WORKING_DIRECTORY ${WORK} INPUT_FILE /dev/null
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
endif()

if(EMULATOR)
  string(REPLACE "\r\n" "\n" output "${output}")
endif()

file(READ ${dir}/${name}.out expected)
if(NOT output STREQUAL expected)
  file(WRITE ${WORK}/actual.out "${output}")
  message(FATAL_ERROR "${name}: output differs from ${dir}/${name}.out (see ${WORK}/actual.out)\n--- got:\n${output}\n--- stderr:\n${errors}")
endif()
if(NOT status STREQUAL expected_status)
  message(FATAL_ERROR "${name}: exit status ${status}, expected ${expected_status}\n${errors}")
endif()
