/*
 * Feeds a plan to libftdi in a fixed order: defaults with the strings, then the single values,
 * then the build. The defaults would overwrite values set before them, and the build encodes only
 * what is already set.
 */
#include "platform/linux/libftdi_eeprom.h"

#include <string>

using libftdi_map::FtdiCall;
using libftdi_map::StatusFor;

namespace {

// libftdi takes the strings as writable texts; it only copies them.
char* Text(std::string* copy, const std::optional<std::string>& text) {
  if (!text) return nullptr;
  *copy = *text;
  return copy->data();
}

}  // namespace

d2xx::FT_STATUS BuildEepromImage(ftdi_context* ftdi, const libftdi_map::EepromPlan& plan) {
  // Declared here so the pointers Text returns stay valid throughout the call below.
  std::string manufacturer, product, serial;
  int rc = ftdi_eeprom_initdefaults(ftdi, Text(&manufacturer, plan.manufacturer),
                                    Text(&product, plan.product), Text(&serial, plan.serial));
  if (rc < 0) return StatusFor(FtdiCall::EepromInitDefaults, rc);
  for (const libftdi_map::EepromValue& value : plan.values) {
    rc = ftdi_set_eeprom_value(ftdi, value.name, value.value);
    if (rc < 0) return StatusFor(FtdiCall::SetEepromValue, rc);
  }
  rc = ftdi_eeprom_build(ftdi);
  return StatusFor(FtdiCall::EepromBuild, rc);
}
