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
  pkg_check_modules(FTDI REQUIRED IMPORTED_TARGET libftdi1)
  target_link_libraries(station_platform PUBLIC PkgConfig::FTDI)
endif()
# --- end of FTDI hardware ---
