// The board's software version as its code version report carries it:
// one byte each of "a.b.c.d", most significant first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

inline std::string CodeVersionText(int32_t codeVersion) {
  const uint32_t v = static_cast<uint32_t>(codeVersion);
  char text[20];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", (v >> 24) & 0xFF, (v >> 16) & 0xFF,
                (v >> 8) & 0xFF, v & 0xFF);
  return text;
}
