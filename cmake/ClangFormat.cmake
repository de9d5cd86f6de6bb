# Checks that velm's C++ files are laid out as clang-format and the
# .clang-format at the top of SOURCE have them; with -DFIX=ON rewrites them.
#   cmake -DSOURCE=<repo> [-DCLANG_FORMAT=<program>] [-DFIX=ON] -P ClangFormat.cmake
# The files: in a git checkout the tracked ones and the new ones not yet
# added (but not the ignored), else every one found.
set(dirs src include matlab python tests bench examples)
set(extensions cpp cc cxx hpp hh hxx h)
if(NOT SOURCE)
  set(SOURCE "${CMAKE_CURRENT_LIST_DIR}/..")
endif()
get_filename_component(SOURCE "${SOURCE}" REALPATH)
if(NOT CLANG_FORMAT)
  find_program(CLANG_FORMAT NAMES clang-format clang-format-14 REQUIRED)
endif()

set(top "")
find_program(GIT NAMES git)
if(GIT)
  execute_process(COMMAND ${GIT} rev-parse --show-toplevel WORKING_DIRECTORY "${SOURCE}"
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0)
    get_filename_component(top "${top}" REALPATH)
  endif()
endif()

set(files "")
if(top STREQUAL SOURCE)
  set(pathspecs "")
  foreach(dir IN LISTS dirs)
    foreach(ext IN LISTS extensions)
      list(APPEND pathspecs "${dir}/*.${ext}")
    endforeach()
  endforeach()
  execute_process(COMMAND ${GIT} -c core.quotePath=false ls-files --cached --others
                          --exclude-standard -- ${pathspecs}
                  WORKING_DIRECTORY "${SOURCE}" OUTPUT_VARIABLE listed
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[^\n]+" listed "${listed}")
  # A file deleted but not yet removed from the index is no longer ours to check.
  foreach(file IN LISTS listed)
    if(EXISTS "${SOURCE}/${file}")
      list(APPEND files "${file}")
    endif()
  endforeach()
else()
  set(globs "")
  foreach(dir IN LISTS dirs)
    foreach(ext IN LISTS extensions)
      list(APPEND globs "${SOURCE}/${dir}/*.${ext}")
    endforeach()
  endforeach()
  file(GLOB_RECURSE files RELATIVE "${SOURCE}" ${globs})
  list(SORT files)
endif()
if(NOT files)
  message(FATAL_ERROR "no C++ files found under ${SOURCE}")
endif()

if(FIX)
  execute_process(COMMAND ${CLANG_FORMAT} -i ${files} WORKING_DIRECTORY "${SOURCE}"
                  COMMAND_ERROR_IS_FATAL ANY)
  list(LENGTH files count)
  message(STATUS "clang-format -i: ${count} files")
  return()
endif()

execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror ${files} WORKING_DIRECTORY "${SOURCE}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  # One line per file that differs, rather than every changed line.
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error: code should be clang-formatted" hits "${err}")
  set(bad "")
  foreach(hit IN LISTS hits)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error: .*" "" file "${hit}")
    list(APPEND bad "${file}")
  endforeach()
  list(REMOVE_DUPLICATES bad)
  if(NOT bad)
    message(FATAL_ERROR "${CLANG_FORMAT} failed:\n${err}")
  endif()
  list(JOIN bad "\n  " bad)
  message(FATAL_ERROR "not laid out as clang-format has it:\n  ${bad}\n"
                      "Rewrite them with: cmake -DFIX=ON -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
list(LENGTH files count)
message(STATUS "${count} files laid out as clang-format has them")
