# Extra link settings of the platform backends.
if(WIN32)
  # The device-node backend: device installation services and the
  # configuration manager.
  target_link_libraries(station_platform PUBLIC setupapi cfgmgr32)
endif()
