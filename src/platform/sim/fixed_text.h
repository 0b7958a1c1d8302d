// Text into the fixed character arrays of the driver's C records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

// Copies text into room bytes at to, cut to fit, always ended with '\0'.
// Nothing is written when to is null or room is 0.
inline void CopyText(char* to, size_t room, const std::string& text) {
  if (to == nullptr || room == 0) return;
  const size_t n = std::min(text.size(), room - 1);
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

template <size_t N>
void CopyText(char (&to)[N], const std::string& text) {
  CopyText(to, N, text);
}
