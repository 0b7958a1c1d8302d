# Extra build settings of station_platform, included by src/CMakeLists.txt
# after the target exists. Each backend keeps its own block.

# --- Windows device nodes: device installation services and the
# configuration manager. ---
if(WIN32)
  target_link_libraries(station_platform PUBLIC setupapi cfgmgr32)
endif()
# --- end of Windows device nodes ---

# --- FTDI hardware: the vendor's D2XX library loaded at run time (every
# system) and libftdi1 (Linux). ---
file(GLOB D2XX_LOADER_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/d2xx_loader/*.cpp)
add_library(station_d2xx_loader STATIC ${D2XX_LOADER_SOURCES})
target_link_libraries(station_d2xx_loader PUBLIC station_core ${CMAKE_DL_LIBS})
set_target_properties(station_d2xx_loader PROPERTIES POSITION_INDEPENDENT_CODE ON)
get_target_property(_station_platform_type station_platform TYPE)
if(_station_platform_type STREQUAL "INTERFACE_LIBRARY")
  target_link_libraries(station_platform INTERFACE station_d2xx_loader)
else()
  target_link_libraries(station_platform PUBLIC station_d2xx_loader)
endif()
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FTDI REQUIRED IMPORTED_TARGET GLOBAL libftdi1)
  target_link_libraries(station_platform PUBLIC PkgConfig::FTDI)
endif()
# --- end of FTDI hardware ---

# --- Flash tool: INI file access (plain C++, every system), and window
# automation over AT-SPI with X11 to close the tool's main window (Linux). ---
get_target_property(platform_kind station_platform TYPE)
if(platform_kind STREQUAL "INTERFACE_LIBRARY")
  set(platform_scope INTERFACE)
  target_sources(station_platform INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/platform/ini_file_access.cpp)
else()
  set(platform_scope PUBLIC)
  target_sources(station_platform PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/ini_file_access.cpp)
endif()
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET GLOBAL atspi-2 gobject-2.0 glib-2.0)
  find_package(X11 REQUIRED GLOBAL)
  target_link_libraries(station_platform ${platform_scope} PkgConfig::ATSPI X11::X11)
endif()
# --- end of flash tool ---
