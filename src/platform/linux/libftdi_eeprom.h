// Turns an EEPROM plan into libftdi's EEPROM image for the unit a libftdi
// context has open. No USB traffic: the image is written separately with
// ftdi_write_eeprom.
#pragma once

#include <ftdi.h>

#include "platform/ft_driver.h"
#include "platform/linux/libftdi_mapping.h"

// ftdi_eeprom_initdefaults with the plan's strings, every value of the
// plan, then ftdi_eeprom_build. FT_OK, or the driver status of the first
// libftdi call that failed.
d2xx::FT_STATUS BuildEepromImage(ftdi_context* ftdi, const libftdi_map::EepromPlan& plan);
