# googletest for the tests: the system's package on a native build; built
# from Debian's googletest sources when cross-compiling, where no package
# for the target exists (its own build names them). Both give GTest::gtest, GTest::gtest_main,
# GTest::gmock.

# How long listing a test program's tests may take (gtest_discover_tests):
# under Wine a program starts slowly on a loaded machine.
if(CMAKE_CROSSCOMPILING)
  set(STATION_DISCOVERY_TIMEOUT 300)
else()
  set(STATION_DISCOVERY_TIMEOUT 60)
endif()

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()
set(STATION_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "googletest sources to build")
if(NOT EXISTS ${STATION_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No googletest sources in ${STATION_GOOGLETEST_SOURCE} (Debian: googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
# Their own code is not held to this project's warning flags.
add_subdirectory(${STATION_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Listing the tests means running the program under Wine: done when the
# tests run, not after every link.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
foreach(lib gtest gtest_main gmock gmock_main)
  target_compile_options(${lib} PRIVATE -w)
endforeach()
