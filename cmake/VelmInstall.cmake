# cmake --install <build> [--prefix <dir>] installs the C++ library:
#   lib/libvelm.a, include/velm/velm.hpp with the routine headers beside it,
#   and lib/cmake/velm/, so that find_package(velm CONFIG) gives velm::velm.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS velm_core EXPORT velmTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES cxx/velm/velm.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velm)
foreach(header nodes/jacobi_nodes.hpp interp/lagrange_weights.hpp
        interp/interpolation_matrix.hpp weights/collocation_weights.hpp
        weights/collocation_matrices.hpp weights/quadrature_weights.hpp)
  get_filename_component(dir ${header} DIRECTORY)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velm/${dir})
endforeach()

set(_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/velm)
install(EXPORT velmTargets NAMESPACE velm:: FILE velmTargets.cmake DESTINATION ${_config_dir})
file(WRITE ${PROJECT_BINARY_DIR}/velmConfig.cmake.in [=[
@PACKAGE_INIT@
include("${CMAKE_CURRENT_LIST_DIR}/velmTargets.cmake")
check_required_components(velm)
]=])
configure_package_config_file(${PROJECT_BINARY_DIR}/velmConfig.cmake.in
  ${PROJECT_BINARY_DIR}/velmConfig.cmake INSTALL_DESTINATION ${_config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/velmConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/velmConfig.cmake ${PROJECT_BINARY_DIR}/velmConfigVersion.cmake
        DESTINATION ${_config_dir})
