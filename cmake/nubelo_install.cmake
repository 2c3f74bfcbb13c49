# What `cmake --install` lays out, the same tree as the release bundle's:
#
#   include/           the interfaces' headers, generated from the IDL files,
#                      and their GUID definitions (nubelo_i.c,
#                      nubelo_notification_i.c): each GUID is defined
#                      selectany, so any number of translation units may
#                      compile them, in C or C++, and no library is linked
#   x64/ or x86/       what runs, of this build's bitness: Nubelo.dll, its
#                      assembly manifest, both type libraries, nubelo-popup.exe
#                      and the host manifest
#   lib/cmake/Nubelo/  the CMake package: find_package(Nubelo) and the target
#                      Nubelo::Nubelo
#
# Both bitnesses install into one prefix side by side: the headers and the
# package are the same in both, and the package picks the consumer's folder.
include(CMakePackageConfigHelpers)
include(${PROJECT_SOURCE_DIR}/cmake/nubelo_assembly.cmake)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(nubelo_runtime_folder x64)
else()
  set(nubelo_runtime_folder x86)
endif()

set(nubelo_generated ${PROJECT_BINARY_DIR}/src/component/generated)
install(FILES
  ${nubelo_generated}/nubelo.h ${nubelo_generated}/nubelo_i.c
  ${nubelo_generated}/nubelo_notification.h ${nubelo_generated}/nubelo_notification_i.c
  DESTINATION include)

install(FILES
  ${NUBELO_DIST_DIR}/Nubelo.dll
  ${NUBELO_DIST_DIR}/${NUBELO_ASSEMBLY_NAME}.manifest
  ${NUBELO_DIST_DIR}/Nubelo.tlb
  ${NUBELO_DIST_DIR}/NubeloNotification.tlb
  ${NUBELO_DIST_DIR}/nubelo-popup.exe
  ${NUBELO_DIST_DIR}/nubelo-host.exe.manifest
  DESTINATION ${nubelo_runtime_folder})

# One version file for both bitnesses: a 32-bit consumer takes the package
# that the 64-bit build installed, and the other way round.
set(nubelo_version_file ${PROJECT_BINARY_DIR}/package/NubeloConfigVersion.cmake)
write_basic_package_version_file(${nubelo_version_file}
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES
  ${PROJECT_SOURCE_DIR}/cmake/package/NubeloConfig.cmake
  ${PROJECT_SOURCE_DIR}/cmake/package/nubelo_guids.cpp
  ${nubelo_version_file}
  DESTINATION lib/cmake/Nubelo)
