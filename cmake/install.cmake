include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS varnok EXPORT varnokTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT varnokTargets NAMESPACE varnok::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/varnok)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/varnokConfig.cmake.in
  ${PROJECT_BINARY_DIR}/varnokConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/varnok)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/varnokConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/varnokConfig.cmake
              ${PROJECT_BINARY_DIR}/varnokConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/varnok)

# The .pc file finds its prefix from its own place, so the tree can move.
file(RELATIVE_PATH VARNOK_PC_PREFIX_REL
  "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/$" "" VARNOK_PC_PREFIX_REL "${VARNOK_PC_PREFIX_REL}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/varnok.pc.in
  ${PROJECT_BINARY_DIR}/varnok.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/varnok.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
