# Install rules: headers under include/morvik/, the library (static unless BUILD_SHARED_LIBS),
# the morvik command under bin/, a CMake package exporting Morvik::morvik and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MORVIK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Morvik
  CACHE STRING "Where MorvikConfig.cmake is installed, below the prefix")
set(MORVIK_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  CACHE STRING "Where morvik.pc is installed, below the prefix")

install(TARGETS morvik EXPORT MorvikTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morvik)

if(TARGET morvik_cli)
  if(BUILD_SHARED_LIBS)
    # The installed command finds the installed shared library beside it, wherever the prefix.
    file(RELATIVE_PATH morvik_bin_to_lib
      ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(morvik_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${morvik_bin_to_lib}")
  endif()
  install(TARGETS morvik_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT MorvikTargets
  NAMESPACE Morvik::
  FILE MorvikTargets.cmake
  DESTINATION ${MORVIK_INSTALL_CMAKEDIR})

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/MorvikConfig.cmake.in
  ${PROJECT_BINARY_DIR}/MorvikConfig.cmake
  INSTALL_DESTINATION ${MORVIK_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/MorvikConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/MorvikConfig.cmake
  ${PROJECT_BINARY_DIR}/MorvikConfigVersion.cmake
  DESTINATION ${MORVIK_INSTALL_CMAKEDIR})

# morvik.pc finds its prefix from its own place (pcfiledir), so that an installed tree can be
# moved, or installed with a prefix other than the configured one.
if(IS_ABSOLUTE "${MORVIK_INSTALL_PKGCONFIGDIR}")
  set(MORVIK_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH morvik_pc_to_prefix
    ${CMAKE_INSTALL_PREFIX}/${MORVIK_INSTALL_PKGCONFIGDIR} ${CMAKE_INSTALL_PREFIX})
  string(REGEX REPLACE "/$" "" morvik_pc_to_prefix "${morvik_pc_to_prefix}")
  set(MORVIK_PC_PREFIX "\${pcfiledir}/${morvik_pc_to_prefix}")
endif()
foreach(folder LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${folder}}")
    set(MORVIK_PC_${folder} "${CMAKE_INSTALL_${folder}}")
  else()
    set(MORVIK_PC_${folder} "\${prefix}/${CMAKE_INSTALL_${folder}}")
  endif()
endforeach()
# date/tz (libdate-tz, with threads) has no pkg-config file of its own, and ICU's is named for
# the link too: a static Morvik names them for every link, a shared one only for static links.
set(morvik_pc_dependencies "-ldate-tz -licui18n -licuuc -pthread")
if(BUILD_SHARED_LIBS)
  set(MORVIK_PC_LIBS "")
  set(MORVIK_PC_LIBS_PRIVATE "${morvik_pc_dependencies}")
else()
  set(MORVIK_PC_LIBS "${morvik_pc_dependencies}")
  set(MORVIK_PC_LIBS_PRIVATE "")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/morvik.pc.in ${PROJECT_BINARY_DIR}/morvik.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/morvik.pc DESTINATION ${MORVIK_INSTALL_PKGCONFIGDIR})
