# The side-by-side assembly that lets a program use Nubelo.dll from its own
# folder with nothing registered, and the folder where the build lays out
# what ships, ready to run.
#
#   NUBELO_DIST_DIR          Nubelo.dll, its assembly manifest, the type
#                            library, nubelo-popup.exe and a host manifest
#   NUBELO_ASSEMBLY_NAME     the assembly's name; it differs from the DLL's, so
#                            the loader looks for Nubelo.Component.manifest
#                            beside the program and not inside Nubelo.dll
#   NUBELO_ASSEMBLY_VERSION  four parts, from the project's version
#   NUBELO_ASSEMBLY_ARCH     processorArchitecture of this build
#   NUBELO_CLSID, NUBELO_IID, NUBELO_LIBID
#                            the identifiers, read from the IDL, which alone
#                            defines them
set(NUBELO_DIST_DIR ${PROJECT_BINARY_DIR}/dist)
set(NUBELO_ASSEMBLY_NAME Nubelo.Component)
set(NUBELO_ASSEMBLY_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(NUBELO_ASSEMBLY_ARCH amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  set(NUBELO_ASSEMBLY_ARCH x86)
else()
  message(FATAL_ERROR "No assembly architecture for ${CMAKE_SYSTEM_PROCESSOR}")
endif()

# The uuid in the attribute block just before each declaration.
file(READ ${PROJECT_SOURCE_DIR}/src/component/nubelo.idl nubelo_idl_text)
foreach(pair "LIBID;library Nubelo" "IID;interface _Display" "CLSID;coclass Display")
  list(GET pair 0 id_name)
  list(GET pair 1 declaration)
  string(REGEX MATCH "uuid\\(([0-9A-Fa-f-]+)\\)[^]]*\\][ \t\r\n]*${declaration}" found
    "${nubelo_idl_text}")
  if(NOT found)
    message(FATAL_ERROR "No uuid for '${declaration}' in nubelo.idl")
  endif()
  string(TOUPPER "{${CMAKE_MATCH_1}}" NUBELO_${id_name})
endforeach()
