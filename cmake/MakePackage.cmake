# Stages and packs the Octave package velm-<version>.tar.gz:
#   cmake -DSOURCE=<repo> -DSTAGE=<dir> -DVERSION=<v> -DOUT=<tarball> -P MakePackage.cmake
# The Date in DESCRIPTION is the release date of <version> in CHANGELOG.md.
# Every file the package builds from comes from sources.txt.
set(top "${STAGE}/velm-${VERSION}")
set(VELM_VERSION "${VERSION}")
file(STRINGS "${SOURCE}/CHANGELOG.md" release ENCODING UTF-8 REGEX "^## ${VERSION} ")
if(NOT release MATCHES "([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
  message(FATAL_ERROR "CHANGELOG.md has no dated entry '## ${VERSION} — YYYY-MM-DD'")
endif()
set(VELM_DATE "${CMAKE_MATCH_1}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${top}/src")
set(pkg "${SOURCE}/matlab/package")
configure_file("${pkg}/DESCRIPTION.in" "${top}/DESCRIPTION" @ONLY)
file(COPY "${pkg}/INDEX" "${pkg}/post_install.m" DESTINATION "${top}")
file(COPY_FILE "${SOURCE}/LICENSE" "${top}/COPYING")
file(COPY "${pkg}/Makefile" "${SOURCE}/matlab/mex-exports.map" "${SOURCE}/sources.txt"
     DESTINATION "${top}/src")

# The sources, the headers beside them and the public headers, in their
# places; each module's gateway, and its help file at the top of src/.
set(PROJECT_SOURCE_DIR "${SOURCE}")
include("${SOURCE}/cmake/VelmSources.cmake")
set(files ${VELM_CORE_SOURCES} ${VELM_SOLVERS_SOURCES} ${VELM_MEX_SOURCES})
foreach(name IN LISTS VELM_MODULES)
  list(APPEND files matlab/${name}.cpp)
  file(COPY "${SOURCE}/matlab/${name}.m" DESTINATION "${top}/src")
endforeach()
# The plain function files, installed as they are.
foreach(name IN LISTS VELM_MFILES)
  file(COPY "${SOURCE}/matlab/${name}.m" DESTINATION "${top}/inst")
endforeach()
file(GLOB_RECURSE headers RELATIVE "${SOURCE}" "${SOURCE}/include/velm/*.hpp" "${SOURCE}/src/*.hpp"
     "${SOURCE}/matlab/*.hpp")
foreach(file IN LISTS files headers)
  get_filename_component(dir "${file}" DIRECTORY)
  file(COPY "${SOURCE}/${file}" DESTINATION "${top}/src/${dir}")
endforeach()
# The guide and the Octave examples, installed with the package under doc/.
file(COPY "${SOURCE}/doc/collocation.md" DESTINATION "${top}/doc")
file(GLOB examples "${SOURCE}/examples/*.m")
file(COPY ${examples} DESTINATION "${top}/doc/examples")
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf "${OUT}" "velm-${VERSION}"
                WORKING_DIRECTORY "${STAGE}" COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "wrote ${OUT}")
