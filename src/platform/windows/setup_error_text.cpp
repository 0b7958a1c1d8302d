/*
 * Cuts the final two characters, the CR LF, so "Denied.\r\n" becomes "Denied."; shorter text gives
 * an empty string.
 */
#include "platform/windows/setup_error_text.h"

std::string SetupErrorText(uint32_t code, const std::string& systemText) {
  if (code == kSetupErrorWrongBitness) return "64 bit control not allowed from 32 bit";
  if (systemText.size() < 2) return {};
  return systemText.substr(0, systemText.size() - 2);
}
