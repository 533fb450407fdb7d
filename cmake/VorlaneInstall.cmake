# What `cmake --install` puts under the prefix: the module with its version
# and SONAME, the public headers, a CMake package giving the imported target
# Vorlane::vorlane, and a pkg-config file.  Every path is relative to the
# prefix, so the installed tree may be moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VORLANE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vorlane)

install(TARGETS vorlane EXPORT VorlaneTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The type library as a file beside the module, for hosts that read it so.
install(FILES ${PROJECT_BINARY_DIR}/Vorlane.tlb DESTINATION ${CMAKE_INSTALL_LIBDIR} OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vorlane
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(EXPORT VorlaneTargets NAMESPACE Vorlane:: DESTINATION ${VORLANE_CMAKE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VorlaneConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VorlaneConfig.cmake INSTALL_DESTINATION ${VORLANE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VorlaneConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VorlaneConfig.cmake ${PROJECT_BINARY_DIR}/VorlaneConfigVersion.cmake
  DESTINATION ${VORLANE_CMAKE_DIR})

# pkg-config finds the prefix from where the .pc file lies.
file(RELATIVE_PATH VORLANE_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VORLANE_PC_TO_PREFIX "${VORLANE_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/vorlane.pc.in ${PROJECT_BINARY_DIR}/vorlane.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorlane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
