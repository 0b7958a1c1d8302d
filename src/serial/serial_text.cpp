/*
 * Pads serial numbers into text and reads them back. Both readers skip blanks and share
 * ReadSigned, which works in 64 bits; LeadingInteger then clamps a value out of range, while
 * WholeNumber refuses it.
 */
#include "serial/serial_text.h"

#include <cstdio>
#include <limits>

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
constexpr int64_t kMin = std::numeric_limits<int32_t>::min();

// Reads sign and digits from text[i]; stops adding digits once the value
// has left the 32-bit range so it cannot overflow. *digits counts them.
int64_t ReadSigned(const std::string& text, size_t& i, int* digits) {
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t magnitude = 0;
  *digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++*digits) {
    // Past 2147483648 the digits are still consumed and counted but no longer added. The largest
    // magnitude reachable is 21474836489, which fits 64 bits and stays out of range for the
    // callers' checks.
    if (magnitude <= kMax + 1) magnitude = magnitude * 10 + (text[i] - '0');
  }
  return negative ? -magnitude : magnitude;
}
}  // namespace

std::string FormatSerial(int32_t number) {
  char text[16];
  std::snprintf(text, sizeof text, "%06d", number);
  return text;
}

int32_t LeadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  int digits = 0;
  int64_t value = ReadSigned(text, i, &digits);
  if (value > kMax) return static_cast<int32_t>(kMax);
  if (value < kMin) return static_cast<int32_t>(kMin);
  return static_cast<int32_t>(value);
}

bool WholeNumber(const std::string& text, int32_t* number) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  int digits = 0;
  int64_t value = ReadSigned(text, i, &digits);
  while (i < text.size() && IsBlank(text[i])) ++i;
  // The digit count tells "0" from a text without digits, as both give 0; "12a" fails because i
  // stops at the a.
  if (digits == 0 || i != text.size() || value > kMax || value < kMin) return false;
  *number = static_cast<int32_t>(value);
  return true;
}
