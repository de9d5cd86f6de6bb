# Runs SCRIPT in OCTAVE with the modules in MODULES, writing OUT, and fails
# unless OUT has the bytes of EXPECTED.
execute_process(COMMAND ${OCTAVE} -H --no-init-file --no-site-file --eval
                        "addpath('${MODULES}'); out = '${OUT}'; grid = '${GRID}'; run ('${SCRIPT}')"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${SCRIPT} failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${OUT} RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  message(FATAL_ERROR "the Octave functions' results differ from the core's (${EXPECTED})")
endif()
