// How serial numbers are written and read back as text.
#pragma once

#include <cstdint>
#include <string>

// "%06d": at least six digits, more when the number needs them.
std::string FormatSerial(int32_t number);

// The leading integer of a text: blanks skipped, an optional sign and the
// digits after it; the rest is ignored, no digits give 0. A number beyond
// the 32-bit range is held at the nearest end of it.
int32_t LeadingInteger(const std::string& text);

// A whole number and nothing else (surrounding blanks allowed): an optional
// sign and digits, within the signed 32-bit range. False otherwise.
bool WholeNumber(const std::string& text, int32_t* number);
