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
target_link_libraries(station_d2xx_loader PUBLIC station_platform_interfaces ${CMAKE_DL_LIBS})
set_target_properties(station_d2xx_loader PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_link_libraries(station_platform PUBLIC station_d2xx_loader)
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FTDI REQUIRED IMPORTED_TARGET GLOBAL libftdi1)
  target_link_libraries(station_platform PUBLIC PkgConfig::FTDI)
endif()
# --- end of FTDI hardware ---

# --- Flash tool: window automation over AT-SPI with X11 to close the
# tool's main window (Linux). INI file access is plain C++ in
# station_platform_interfaces. ---
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET GLOBAL atspi-2 gobject-2.0 glib-2.0)
  find_package(X11 REQUIRED GLOBAL)
  target_link_libraries(station_platform PUBLIC PkgConfig::ATSPI X11::X11)
endif()
# --- end of flash tool ---

# --- Raw TCP for network label printers: Winsock on Windows. ---
if(WIN32)
  target_link_libraries(station_platform PUBLIC ws2_32)
endif()
# --- end of raw TCP ---
