/*
 * Turns the station's 8-bit strings into UTF-8 that a record can be stored with. Text that is
 * already well-formed passes unchanged; only other text is decoded or repaired. RecordForStorage
 * applies this to a whole record, shortening the indexed fields and stage titles but leaving
 * failure texts and log lines at full length.
 */
#include "records/record_text.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/utf8.h"

namespace {
constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr const char* kEllipsis = "\xE2\x80\xA6";     // U+2026

std::string ReplacingInvalidBytes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = Utf8CharLength(text, pos);
    if (length == 0) {
      // A length of 0 marks a byte that starts no valid character. Skipping just that byte lets
      // the scan pick up again at once: "A", 0xC3, "B" becomes "A", U+FFFD, "B".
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
  // The first call only measures. The length is passed explicitly, so no terminating null is
  // counted and the string can be sized exactly.
  const int wide =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide <= 0) return ReplacingInvalidBytes(text);
  std::wstring decoded(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), decoded.data(), wide);
  return Utf8FromWide(decoded);
}
#endif
}  // namespace

bool IsValidUtf8(const std::string& text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = Utf8CharLength(text, pos);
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
    const size_t length = Utf8CharLength(valid, pos);
    // Room for the three-byte ellipsis is reserved before a character is accepted. With maxBytes
    // 256, 200 two-byte characters (400 bytes) are cut to 252 bytes, since 254 + 3 would exceed
    // the limit; the result is 255 bytes.
    if (pos + length + ellipsis > maxBytes) break;
    pos += length;
    keep = pos;
  }
  return valid.substr(0, keep) + kEllipsis;
}

RunRecord RecordForStorage(const RunRecord& record) {
  RunRecord r = record;
  // The pointers lead into the copy, so the caller's record keeps its original texts.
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
