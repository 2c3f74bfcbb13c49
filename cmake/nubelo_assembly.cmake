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
#                            Display's identifiers, read from its IDL, which
#                            alone defines them
#   NUBELO_NOTIFICATION_CLSID, NUBELO_NOTIFICATION_IID,
#   NUBELO_NOTIFICATION_EVENTS_IID, NUBELO_NOTIFICATION_LIBID
#                            the notification's, read from its IDL likewise
#   NUBELO_HISTORY_CLSID, NUBELO_HISTORY_IID, NUBELO_HISTORY_ENTRY_IID
#                            the journal's History class, in the same IDL
#   NUBELO_ID_ENV            all of them as NAME=VALUE, for the tests' environment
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
function(nubelo_read_uuids idl prefix)
  file(READ ${PROJECT_SOURCE_DIR}/src/component/${idl} idl_text)
  foreach(pair ${ARGN})
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 id_name)
    list(GET pair 1 declaration)
    string(REGEX MATCH "uuid\\(([0-9A-Fa-f-]+)\\)[^]]*\\][ \t\r\n]*${declaration}[ \t\r\n]" found
      "${idl_text}")
    if(NOT found)
      message(FATAL_ERROR "No uuid for '${declaration}' in ${idl}")
    endif()
    string(TOUPPER "{${CMAKE_MATCH_1}}" value)
    set(${prefix}${id_name} ${value} PARENT_SCOPE)
  endforeach()
endfunction()
nubelo_read_uuids(nubelo.idl NUBELO_
  "LIBID:library Nubelo" "IID:interface _Display" "CLSID:coclass Display")
nubelo_read_uuids(nubelo_notification.idl NUBELO_NOTIFICATION_
  "LIBID:library NubeloNotification" "IID:interface INotification"
  "EVENTS_IID:dispinterface NotificationEvents" "CLSID:coclass Notification")
nubelo_read_uuids(nubelo_notification.idl NUBELO_HISTORY_
  "CLSID:coclass History" "IID:interface IHistory" "ENTRY_IID:interface IHistoryEntry")
# The identifiers as KEY=VALUE pairs, for the environment of the tests that
# look for them in the registry.
set(NUBELO_ID_ENV)
foreach(id CLSID IID LIBID NOTIFICATION_CLSID NOTIFICATION_IID NOTIFICATION_EVENTS_IID
    NOTIFICATION_LIBID HISTORY_CLSID)
  list(APPEND NUBELO_ID_ENV NUBELO_${id}=${NUBELO_${id}})
endforeach()
