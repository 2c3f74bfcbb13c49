# The CMake package of Nubelo, a COM component: find_package(Nubelo) defines
#
#   Nubelo::Nubelo      an INTERFACE target: the headers of both interfaces
#                       (nubelo.h, nubelo_notification.h), their GUID
#                       definitions, compiled into the target that links it,
#                       and ole32, oleaut32 and uuid. A COM client links no
#                       import library: it creates the classes through COM.
#   Nubelo_RUNTIME_DIR  the folder of the consumer's bitness (x64 or x86) with
#                       Nubelo.dll, Nubelo.Component.manifest, the type
#                       libraries, nubelo-popup.exe and nubelo-host.exe.manifest,
#                       for a program that installs or ships them
#
# The package is found only whole: with a file of it, or the consumer's
# bitness, missing, Nubelo_FOUND is false and the message says what is missing.
get_filename_component(_nubelo_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_nubelo_folder x64)
else()
  set(_nubelo_folder x86)
endif()

get_property(_nubelo_languages GLOBAL PROPERTY ENABLED_LANGUAGES)
if(CXX IN_LIST _nubelo_languages)
  set(_nubelo_guids "${CMAKE_CURRENT_LIST_DIR}/nubelo_guids.cpp")
elseif(C IN_LIST _nubelo_languages)
  set(_nubelo_guids "${_nubelo_prefix}/include/nubelo_i.c"
    "${_nubelo_prefix}/include/nubelo_notification_i.c")
else()
  set(Nubelo_FOUND FALSE)
  set(Nubelo_NOT_FOUND_MESSAGE
    "Nubelo's GUID definitions need C or C++: enable one (project() or enable_language()) before find_package(Nubelo)")
  return()
endif()

set(_nubelo_missing)
foreach(_nubelo_file
    include/nubelo.h include/nubelo_i.c
    include/nubelo_notification.h include/nubelo_notification_i.c
    ${_nubelo_folder}/Nubelo.dll ${_nubelo_folder}/Nubelo.Component.manifest
    ${_nubelo_folder}/Nubelo.tlb ${_nubelo_folder}/NubeloNotification.tlb)
  if(NOT EXISTS "${_nubelo_prefix}/${_nubelo_file}")
    list(APPEND _nubelo_missing ${_nubelo_file})
  endif()
endforeach()
if(_nubelo_missing)
  list(JOIN _nubelo_missing ", " _nubelo_missing)
  set(Nubelo_FOUND FALSE)
  set(Nubelo_NOT_FOUND_MESSAGE
    "the Nubelo in ${_nubelo_prefix} is incomplete for ${_nubelo_folder} programs: ${_nubelo_missing} missing")
  return()
endif()

if(NOT TARGET Nubelo::Nubelo)
  add_library(Nubelo::Nubelo INTERFACE IMPORTED)
  set_target_properties(Nubelo::Nubelo PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_nubelo_prefix}/include"
    INTERFACE_SOURCES "${_nubelo_guids}"
    INTERFACE_LINK_LIBRARIES "ole32;oleaut32;uuid")
endif()
set(Nubelo_RUNTIME_DIR "${_nubelo_prefix}/${_nubelo_folder}")
