// The text logged for a failed call of the system's device installation
// services.
#pragma once

#include <cstdint>
#include <string>

// A 32-bit process acting on 64-bit Windows.
constexpr uint32_t kSetupErrorWrongBitness = 0xE0000235;

// The system's message text for a code, as the system formats it (ending
// in a line break), made into one log field: the line break removed, and
// the setup library's bitness error given its own text.
std::string SetupErrorText(uint32_t code, const std::string& systemText);
