# The JSON library (header-only) as nlohmann_json::nlohmann_json. A native
# build takes Debian's package as it is. A cross build finds packages only in
# its own root, so it gets the build machine's nlohmann/ folder alone, never
# the build machine's other headers.
if(TARGET nlohmann_json::nlohmann_json)
  return()
endif()
if(NOT CMAKE_CROSSCOMPILING)
  find_package(nlohmann_json 3 REQUIRED)
  return()
endif()
find_path(STATION_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT STATION_NLOHMANN_JSON_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/deps.sh)")
endif()
set(STATION_NLOHMANN_JSON_INCLUDE ${CMAKE_BINARY_DIR}/nlohmann-json-include)
if(NOT EXISTS ${STATION_NLOHMANN_JSON_INCLUDE}/nlohmann)
  file(MAKE_DIRECTORY ${STATION_NLOHMANN_JSON_INCLUDE})
  file(CREATE_LINK ${STATION_NLOHMANN_JSON_DIR}/nlohmann ${STATION_NLOHMANN_JSON_INCLUDE}/nlohmann
       SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${STATION_NLOHMANN_JSON_INCLUDE}
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${STATION_NLOHMANN_JSON_INCLUDE})
