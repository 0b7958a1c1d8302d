// How the scripted station writes texts in its scenarios and transcripts:
// control characters as escapes (\r, \n, \t, \\, \xHH; \" in scenarios),
// numbers in decimal or 0x hexadecimal.
#pragma once

#include <cstdint>
#include <string>

// The text with every control character and backslash written as an
// escape, so one line of output holds it whole and reads back the same.
std::string Escape(const std::string& raw);

// Decodes the escapes of Escape. False (with *error set) on an unknown or
// unfinished escape.
bool Unescape(const std::string& written, std::string* raw, std::string* error);

// A whole number: optional sign, decimal digits or 0x and hex digits.
// Values from 2^31 to 2^32-1 are taken as the 32-bit pattern they spell
// (0xFFFFFFFF is -1), as a board reports them.
bool ParseInt32(const std::string& text, int32_t* value);

// A count or duration: decimal digits only, at most max.
bool ParseCount(const std::string& text, int64_t max, int64_t* value);
