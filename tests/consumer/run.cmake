# Installs the build tree BUILD into a fresh prefix, then uses it from outside:
#   - the project SOURCE through find_package(velm CONFIG);
#   - a plain compiler command through pkg-config;
#   - find_package of an older minor version, which must fail;
#   - the header under C++17, which must stop with a clear message.
# VERSION: the version built. The consumer asks for its major.minor; an
# older minor must be refused.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ "${VERSION}")
set(want "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
math(EXPR older_minor "${CMAKE_MATCH_2} - 1")
set(older "${CMAKE_MATCH_1}.${older_minor}")
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/build
                        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
                        -DVELM_WANT=${want}
                COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WORK}/build/app COMMAND_ERROR_IS_FATAL ANY)

# No headers outside include/velm, and none of the source tree's folders.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*)
foreach(h IN LISTS headers)
  if(NOT h MATCHES "^velm/[a-z]+\\.hpp$")
    message(FATAL_ERROR "unexpected installed header ${h}")
  endif()
endforeach()

find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
file(GLOB pc_file ${prefix}/lib*/pkgconfig/velm.pc ${prefix}/lib/*/pkgconfig/velm.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs velm OUTPUT_VARIABLE pc_flags
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(pc_flags UNIX_COMMAND "${pc_flags}")
execute_process(COMMAND ${CXX} -std=c++20 ${SOURCE}/app.cpp ${pc_flags} -o ${WORK}/app_pc
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WORK}/app_pc COMMAND_ERROR_IS_FATAL ANY)

# The core alone: velm-core names no outside library, and a program of
# rules and meshes links with it and nothing else.
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs --static velm-core OUTPUT_VARIABLE core_flags
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(core_flags MATCHES "sundials|lapack|blas")
  message(FATAL_ERROR "velm-core links an outside library: ${core_flags}")
endif()
separate_arguments(core_flags UNIX_COMMAND "${core_flags}")
file(WRITE ${WORK}/core_only.cpp [=[
#include <velm/velm.hpp>
int main() {
  velm::Rule r = velm::rule(velm::RuleKind::lobatto, 4);
  const std::vector<double> breaks{0, 0.5, 1};
  velm::Mesh m = velm::mesh(breaks, 3, velm::MeshKind::lobatto);
  return r.nodes.size() == 6 && m.x.size() == 9 ? 0 : 1;
}
]=])
execute_process(COMMAND ${CXX} -std=c++20 ${WORK}/core_only.cpp ${core_flags} -o ${WORK}/core_only
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WORK}/core_only COMMAND_ERROR_IS_FATAL ANY)

# find_package(velm <older minor>) must not accept this version.
file(WRITE ${WORK}/old/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(old LANGUAGES CXX)
find_package(velm ${older} CONFIG REQUIRED)
")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK}/old -B ${WORK}/old/build
                        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " err "${err}")
if(rc EQUAL 0 OR NOT err MATCHES "compatible with requested version")
  message(FATAL_ERROR "find_package(velm ${older}) was accepted: ${err}")
endif()

# Below C++20 the header says what it needs.
execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only ${SOURCE}/app.cpp ${pc_flags}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "velm needs C\\+\\+20")
  message(FATAL_ERROR "C++17 was not refused clearly: ${err}")
endif()
message(STATUS "consumer: find_package, pkg-config, version and standard checks passed")
