# The solve's bits under one BLAS thread and under eight must be the same.
foreach(threads 1 8)
  set(ENV{OPENBLAS_NUM_THREADS} ${threads})
  set(ENV{OMP_NUM_THREADS} ${threads})
  execute_process(COMMAND ${PROGRAM} OUTPUT_VARIABLE out_${threads} RESULT_VARIABLE rc
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT out_1 STREQUAL out_8)
  message(FATAL_ERROR "one thread: ${out_1}eight threads: ${out_8}")
endif()
message(STATUS "${out_1}")
