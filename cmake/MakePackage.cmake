# Stages and packs the Octave package velm-<version>.tar.gz:
#   cmake -DSOURCE=<repo> -DSTAGE=<dir> -DVERSION=<v> -DOUT=<tarball> -P MakePackage.cmake
# The Date in DESCRIPTION is the release date of <version> in CHANGELOG.md.
set(top "${STAGE}/velm-${VERSION}")
set(VELM_VERSION "${VERSION}")
file(STRINGS "${SOURCE}/CHANGELOG.md" release ENCODING UTF-8 REGEX "^## ${VERSION} ")
if(NOT release MATCHES "([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])")
  message(FATAL_ERROR "CHANGELOG.md has no dated entry '## ${VERSION} — YYYY-MM-DD'")
endif()
set(VELM_DATE "${CMAKE_MATCH_1}")
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${top}/src")
configure_file("${SOURCE}/package/DESCRIPTION.in" "${top}/DESCRIPTION" @ONLY)
file(COPY "${SOURCE}/package/INDEX" "${SOURCE}/package/post_install.m" DESTINATION "${top}")
file(COPY_FILE "${SOURCE}/LICENSE" "${top}/COPYING")
file(COPY "${SOURCE}/package/Makefile" "${SOURCE}/cmake/mex-exports.map" "${SOURCE}/sources.txt"
     DESTINATION "${top}/src")
foreach(dir nodes interp weights hostbind)
  file(GLOB files "${SOURCE}/${dir}/*.cpp" "${SOURCE}/${dir}/*.hpp")
  file(COPY ${files} DESTINATION "${top}/src/${dir}")
endforeach()
# The help files of the modules in sources.txt.
file(STRINGS "${SOURCE}/sources.txt" modules REGEX "^module ")
foreach(line IN LISTS modules)
  string(REGEX REPLACE "^module +([a-z0-9_]+) +([a-z]+).*" "\\2/\\1.m" help "${line}")
  file(COPY "${SOURCE}/${help}" DESTINATION "${top}/src")
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf "${OUT}" "velm-${VERSION}"
                WORKING_DIRECTORY "${STAGE}" COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "wrote ${OUT}")
