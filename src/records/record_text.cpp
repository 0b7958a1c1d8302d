#include "records/record_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr const char* kEllipsis = "\xE2\x80\xA6";     // U+2026

// The length of the well-formed UTF-8 character at text[pos], or 0.
size_t CharLength(const std::string& text, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (pos + length > text.size()) return 0;
  if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
  return length;
}

std::string ReplacingInvalidBytes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = CharLength(text, pos);
    if (length == 0) {
      out += kReplacement;
      ++pos;
    } else {
      out.append(text, pos, length);
      pos += length;
    }
  }
  return out;
}

#ifdef _WIN32
// The ANSI code page's text as UTF-8, the way the station's windows read it.
std::string FromCodePage(const std::string& text) {
  const int wide =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide <= 0) return ReplacingInvalidBytes(text);
  std::wstring decoded(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), decoded.data(), wide);
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, decoded.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return ReplacingInvalidBytes(text);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, decoded.data(), wide, out.data(), bytes, nullptr, nullptr);
  return ReplacingInvalidBytes(out);
}
#endif
}  // namespace

bool IsValidUtf8(const std::string& text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = CharLength(text, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::string StationTextAsUtf8(const std::string& text) {
  if (IsValidUtf8(text)) return text;
#ifdef _WIN32
  return FromCodePage(text);
#else
  return ReplacingInvalidBytes(text);
#endif
}

std::string CappedUtf8(const std::string& text, size_t maxBytes) {
  std::string valid = StationTextAsUtf8(text);
  if (valid.size() <= maxBytes) return valid;
  const size_t ellipsis = std::char_traits<char>::length(kEllipsis);
  size_t keep = 0;
  for (size_t pos = 0; pos < valid.size();) {
    const size_t length = CharLength(valid, pos);
    if (pos + length + ellipsis > maxBytes) break;
    pos += length;
    keep = pos;
  }
  return valid.substr(0, keep) + kEllipsis;
}

RunRecord RecordForStorage(const RunRecord& record) {
  RunRecord r = record;
  for (std::string* indexed :
       {&r.Id, &r.Station, &r.ProgramVersion, &r.StartedAt, &r.EndedAt, &r.Sequence, &r.PartNumber,
        &r.HardwareType, &r.ChipSerial, &r.SoftwareVersion, &r.Verdict, &r.OperatorAccount,
        &r.OperatorBadge, &r.ConfigFile, &r.ConfigDigest, &r.BoardBackend, &r.PartNumberEnd}) {
    *indexed = CappedUtf8(*indexed, kIndexedTextBytes);
  }
  for (std::string* text : {&r.FailureReason, &r.FailureReport}) *text = StationTextAsUtf8(*text);
  for (auto& stage : r.Stages) stage.Title = CappedUtf8(stage.Title, kIndexedTextBytes);
  for (auto& line : r.Log) line = StationTextAsUtf8(line);
  return r;
}
