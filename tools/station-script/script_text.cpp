/*
 * Converts between raw text and its one-line written form, and reads numbers strictly. Escape and
 * Unescape are a pair: what the first writes, the second turns back into the same bytes. The two
 * number parsers refuse the whole text on any stray character and leave the caller's value
 * untouched when they fail.
 */
#include "script_text.h"

#include <cstdio>

std::string Escape(const std::string& raw) {
  std::string out;
  // Bytes are taken as unsigned so that those from 0x80 up, as in UTF-8, pass through unchanged;
  // as negative values they would fall under the 0x20 test.
  for (unsigned char c : raw) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool Unescape(const std::string& written, std::string* raw, std::string* error) {
  raw->clear();
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '\\') {
      *raw += written[i];
      continue;
    }
    if (++i == written.size()) {
      *error = "a backslash ends the text";
      return false;
    }
    switch (written[i]) {
      case 'r':
        *raw += '\r';
        break;
      case 'n':
        *raw += '\n';
        break;
      case 't':
        *raw += '\t';
        break;
      case '\\':
        *raw += '\\';
        break;
      case '"':
        *raw += '"';
        break;
      case 'x': {
        // A missing digit counts as -1, like a wrong one, so \x4 at the end fails. \x41 gives 4 *
        // 16 + 1 = 65, the letter A.
        const int high = i + 1 < written.size() ? HexDigit(written[i + 1]) : -1;
        const int low = i + 2 < written.size() ? HexDigit(written[i + 2]) : -1;
        if (high < 0 || low < 0) {
          *error = "\\x needs two hexadecimal digits";
          return false;
        }
        *raw += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        *error = std::string("unknown escape \\") + written[i];
        return false;
    }
  }
  return true;
}

bool ParseInt32(const std::string& text, int32_t* value) {
  if (text.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  int base = 10;
  if (text.size() > i + 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Catches a lone sign and a bare 0x, which have no digits left.
  if (i == text.size()) return false;
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0 || digit >= base) return false;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Checked after every digit, so the 64-bit product cannot overflow however long the text is.
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (negative) {
    // The lowest value is -2147483648. Without a sign, 0x80000000 passes and gives that same
    // number.
    if (magnitude > 0x80000000ull) return false;
    *value = static_cast<int32_t>(-static_cast<int64_t>(magnitude));
    return true;
  }
  *value = static_cast<int32_t>(static_cast<uint32_t>(magnitude));
  return true;
}

bool ParseCount(const std::string& text, int64_t max, int64_t* value) {
  // Eighteen digits always fit in 64 signed bits, so the loop needs no overflow check. Leading
  // zeros count towards the limit.
  if (text.empty() || text.size() > 18) return false;
  int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n > max) return false;
  *value = n;
  return true;
}
