# Extra sources and link settings of station_platform, the backends of the
# system the station runs on. station_platform is an interface library
# while its system folder has no sources of its own.
get_target_property(platform_kind station_platform TYPE)
if(platform_kind STREQUAL "INTERFACE_LIBRARY")
  set(platform_scope INTERFACE)
else()
  set(platform_scope PUBLIC)
endif()

# INI file access is plain C++, the same on every system.
if(platform_scope STREQUAL "INTERFACE")
  target_sources(station_platform INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/platform/ini_file_access.cpp)
else()
  target_sources(station_platform PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/ini_file_access.cpp)
endif()

if(NOT WIN32)
  # Window automation: AT-SPI for another program's windows and buttons,
  # X11 to ask its main window to close.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2 gobject-2.0 glib-2.0)
  find_package(X11 REQUIRED)
  target_link_libraries(station_platform ${platform_scope} PkgConfig::ATSPI X11::X11)
endif()
