# The MEX functions of sources.txt with their help files, all placed in one
# folder (VELM_MODULE_DIR) so that `help velm1` finds velm1.m beside velm1.mex.

set(VELM_MODULE_DIR "${PROJECT_BINARY_DIR}/velm")
set(VELM_MATLAB_DIR "${PROJECT_SOURCE_DIR}/matlab")

# The shared marshalling, compiled against the host's mex.h.
function(_velm_mex_layer include_dirs)
  add_library(velm_mex STATIC ${VELM_MEX_SOURCES})
  target_include_directories(velm_mex PUBLIC "${VELM_MATLAB_DIR}")
  target_include_directories(velm_mex SYSTEM PUBLIC ${include_dirs})
  target_link_libraries(velm_mex PUBLIC velm::velm)
  set_target_properties(velm_mex PROPERTIES POSITION_INDEPENDENT_CODE ON)
  velm_exact_numerics(velm_mex)
endfunction()

function(_velm_help name)
  configure_file("${VELM_MATLAB_DIR}/${name}.m" "${VELM_MODULE_DIR}/${name}.m" COPYONLY)
endfunction()

if(VELM_HOST STREQUAL "octave")
  find_program(VELM_MKOCTFILE NAMES mkoctfile REQUIRED)
  execute_process(COMMAND "${VELM_MKOCTFILE}" -p INCFLAGS
                  OUTPUT_VARIABLE _incflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(_incflags UNIX_COMMAND "${_incflags}")
  set(VELM_OCTAVE_INCLUDE_DIRS "")
  foreach(flag IN LISTS _incflags)
    if(flag MATCHES "^-I(.+)")
      list(APPEND VELM_OCTAVE_INCLUDE_DIRS "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  find_program(VELM_OCTAVE_CLI NAMES octave-cli octave REQUIRED)
  _velm_mex_layer("${VELM_OCTAVE_INCLUDE_DIRS}")

  # A plain MODULE target that Octave loads: no "lib" prefix, the ".mex"
  # suffix, mexFunction its only export. Host symbols resolve when Octave
  # loads the module, as with mkoctfile --mex. The host's headers are system
  # headers: velm's warnings are for velm's code.
  function(velm_octave_module name source output_dir)
    add_library(${name} MODULE ${source})
    target_include_directories(${name} SYSTEM PRIVATE ${VELM_OCTAVE_INCLUDE_DIRS})
    target_link_libraries(${name} PRIVATE velm::velm)
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic
                        "-Wl,--version-script=${VELM_MATLAB_DIR}/mex-exports.map")
    set_target_properties(${name} PROPERTIES
      LINK_DEPENDS "${VELM_MATLAB_DIR}/mex-exports.map"
      PREFIX "" SUFFIX ".mex"
      LIBRARY_OUTPUT_DIRECTORY "${output_dir}"
      CXX_VISIBILITY_PRESET default)
    velm_exact_numerics(${name})
  endfunction()

  function(velm_add_module name)
    velm_octave_module(${name} "${VELM_MATLAB_DIR}/${name}.cpp" "${VELM_MODULE_DIR}")
    target_link_libraries(${name} PRIVATE velm_mex)
    _velm_help(${name})
  endfunction()

elseif(VELM_HOST STREQUAL "matlab")
  # Untested here: no MATLAB on the build machines.
  find_package(Matlab REQUIRED COMPONENTS MX_LIBRARY)
  _velm_mex_layer("${Matlab_INCLUDE_DIRS}")
  function(velm_add_module name)
    matlab_add_mex(NAME ${name} MODULE SRC "${VELM_MATLAB_DIR}/${name}.cpp"
                   LINK_TO velm_mex velm::velm R2017b)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${VELM_MODULE_DIR}")
    velm_exact_numerics(${name})
    _velm_help(${name})
  endfunction()
endif()
