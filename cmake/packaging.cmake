# Installation (cmake --install) and the Debian package (cpack -G DEB).
# Included last by the top-level CMakeLists.txt, when every target exists.
include(GNUInstallDirs)

set(STATION_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
  "Where the udev rule goes; relative paths lie below the install prefix (udev reads /usr/lib/udev/rules.d and /etc/udev/rules.d)")
set(STATION_DEMO_DATA_DIR "${PROJECT_SOURCE_DIR}/demo" CACHE PATH
  "The demo data directory (Dornick.csv, Serial.csv, firmware images) installed with the station")
set(STATION_PACKAGE_MAINTAINER "Vostrane Labs test station team <station@vostrane-labs.invalid>"
  CACHE STRING "Maintainer named in the Debian package")

set(_packaging ${PROJECT_SOURCE_DIR}/packaging)

# The station program, under a name that says whose it is.
if(TARGET station)
  install(PROGRAMS $<TARGET_FILE:station> DESTINATION ${CMAKE_INSTALL_BINDIR}
    RENAME dornick-station)
  install(FILES ${_packaging}/dornick-station.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

# The substitute flash tool, where it is built.
if(TARGET flashsimple-sim)
  install(TARGETS flashsimple-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${_packaging}/udev/99-dornick-station.rules DESTINATION ${STATION_UDEV_RULES_DIR})

if(IS_DIRECTORY ${STATION_DEMO_DATA_DIR})
  install(DIRECTORY ${STATION_DEMO_DATA_DIR}/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/dornick-station/demo)
else()
  message(STATUS "No demo data at ${STATION_DEMO_DATA_DIR}; the package goes without it")
endif()

if(EXISTS ${PROJECT_SOURCE_DIR}/docs/linux-hardware.md)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/linux-hardware.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dornick-station)
endif()

# The station's own licence (GPL-3.0-or-later), where Debian looks for it.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dornick-station
  RENAME copyright)
# The licence texts of the libraries the station is built on.
if(NOT WIN32)
  set(_licenses ${CMAKE_BINARY_DIR}/third-party-licenses)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/third-party-licenses.sh
    ${_licenses} debian RESULT_VARIABLE _licenses_status)
  if(_licenses_status EQUAL 0)
    install(DIRECTORY ${_licenses}/
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dornick-station/third-party)
  else()
    message(WARNING "Licence texts missing: the package would go without them")
  endif()
endif()

# --- Debian package ---
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dornick-station)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vostrane Labs")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Production test station for Dornick money-handling interface boards")
set(CPACK_PACKAGE_DESCRIPTION "Programs the FTDI USB chip of each board, tests the running board\n\
over its USB link and gives it its serial number. Talks to the chip\n\
through the vendor's D2XX library when installed, else through libftdi1.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${STATION_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Library dependencies (Qt, libftdi1, libusb) read from the programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_packaging}/debian/postinst ${_packaging}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)

# Builds the package from this build tree and checks what it holds. The
# sanitizer build is no program to ship, so its tree leaves this out.
if(STATION_TESTS AND TARGET station AND NOT WIN32 AND NOT STATION_SANITIZE)
  find_program(STATION_DPKG_DEB dpkg-deb)
  if(STATION_DPKG_DEB)
    if(IS_ABSOLUTE ${STATION_UDEV_RULES_DIR})
      string(REGEX REPLACE "^/" "" _rules ${STATION_UDEV_RULES_DIR})
    else()
      set(_rules usr/${STATION_UDEV_RULES_DIR})
    endif()
    set(_expected usr/bin/dornick-station
      usr/share/applications/dornick-station.desktop
      ${_rules}/99-dornick-station.rules
      usr/share/doc/dornick-station/copyright
      usr/share/doc/dornick-station/third-party/THIRD-PARTY.txt
      usr/share/doc/dornick-station/third-party/LICENSE.txt
      usr/share/doc/dornick-station/third-party/LGPL-3.txt
      usr/share/doc/dornick-station/third-party/GPL-3.txt)
    if(TARGET flashsimple-sim)
      list(APPEND _expected usr/bin/flashsimple-sim)
    endif()
    add_test(NAME package.deb
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-package.sh ${CMAKE_BINARY_DIR} ${_expected})
    set_tests_properties(package.deb PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
  endif()
endif()
