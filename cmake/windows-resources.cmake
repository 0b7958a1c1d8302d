# The Windows programs' icon and version resources: station_windows_resources(
# TARGET DESCRIPTION) gives TARGET packaging/windows/station.ico (drawn by
# packaging/windows/make-icon.py) and a VERSIONINFO with the project's
# version and publisher, as Explorer's file properties and the installer
# show them. Nothing elsewhere.
set(STATION_PUBLISHER "Vostrane Labs")
set(STATION_PRODUCT_NAME "Dornick production test station")
if(WIN32)
  enable_language(RC)
endif()

function(station_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(version ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0)
  if(PROJECT_VERSION_PATCH)
    set(version ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  file(WRITE ${rc}.in [=[
#include <winver.h>
1 ICON "@STATION_ICON@"
1 VERSIONINFO
FILEVERSION @version@
PRODUCTVERSION @version@
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE 0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "@STATION_PUBLISHER@"
      VALUE "FileDescription", "@description@"
      VALUE "FileVersion", "@PROJECT_VERSION@"
      VALUE "InternalName", "@target@"
      VALUE "OriginalFilename", "@target@.exe"
      VALUE "ProductName", "@STATION_PRODUCT_NAME@"
      VALUE "ProductVersion", "@PROJECT_VERSION@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]=])
  set(STATION_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/station.ico)
  configure_file(${rc}.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS ${STATION_ICON})
endfunction()
