# Fails unless the module MODULE defines exactly one dynamic symbol, mexFunction.
execute_process(COMMAND ${NM} -D --defined-only ${MODULE} OUTPUT_VARIABLE out
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
if(NOT names STREQUAL "mexFunction")
  list(LENGTH names count)
  message(FATAL_ERROR "${MODULE} exports ${count} symbols, not mexFunction alone: ${names}")
endif()
