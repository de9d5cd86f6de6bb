# cmake --install <build> [--prefix <dir>] installs the C++ library:
#   lib/libvelm-core.a and lib/libvelm-solvers.a, include/velm/*.hpp,
#   lib/cmake/velm/ for find_package(velm CONFIG) with velm::core,
#   velm::solvers and velm::velm (both), and lib/pkgconfig/velm-core.pc (the
#   core alone, no outside library) and velm.pc (everything).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS velm_core velm_solvers velm_all EXPORT velmTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/velm)
install(EXPORT velmTargets NAMESPACE velm:: FILE velmTargets.cmake DESTINATION ${_config_dir})
file(WRITE ${PROJECT_BINARY_DIR}/velmConfig.cmake.in [=[
@PACKAGE_INIT@
include(CMakeFindDependencyMacro)
find_dependency(LAPACK)
find_dependency(SUNDIALS 6)
include("${CMAKE_CURRENT_LIST_DIR}/velmTargets.cmake")
check_required_components(velm)
]=])
configure_package_config_file(${PROJECT_BINARY_DIR}/velmConfig.cmake.in
  ${PROJECT_BINARY_DIR}/velmConfig.cmake INSTALL_DESTINATION ${_config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/velmConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/velmConfig.cmake ${PROJECT_BINARY_DIR}/velmConfigVersion.cmake
        DESTINATION ${_config_dir})

# pkg-config: the prefix is found from the file's own place, so that the
# installed tree can move.
file(RELATIVE_PATH VELM_PC_UP "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" VELM_PC_UP "${VELM_PC_UP}")
foreach(pc velm velm-core)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
