/*
 * Reads the line's settings text into a LineSettings value or reports the first problem found.
 * ReadLineSettings and ReadLineSettingsFile load the file and hand its text to ParseLineSettings,
 * which strips comments and blanks, looks each key up in the Setters table and lets that setter
 * check and store the value. Settings that depend on one another are checked after the last line.
 * A result carries settings or an error, never both; a file that cannot be opened gives neither.
 */
#include "labels/line_settings.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "platform/utf8.h"

namespace {

// '\r' is in the set because the file is read in binary mode, so a line ending in CR LF still
// carries it here.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The number must fill the whole text: from_chars skips no leading blanks and takes no '+', and
// "12a" leaves end short of the text's end. A value too big for an int shows up in ec. out is
// written only on success, so a default survives a failed read.
bool WholeNumber(const std::string& text, int low, int high, int& out) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return false;
  out = value;
  return true;
}

// "2x1" or "4 x 2.5" in inches, to thousandths.
bool Inches(const std::string& text, int& mils) {
  const size_t dot = text.find('.');
  int whole = 0;
  if (!WholeNumber(text.substr(0, dot), 0, 20, whole)) return false;
  int fraction = 0;
  if (dot != std::string::npos) {
    // Padding to three digits turns the fraction into thousandths: "2.5" gives "500" and so 2500
    // mils, "2.05" gives "050" and so 2050. Both sides of the point need a digit, so ".5" and "2."
    // fail.
    std::string digits = text.substr(dot + 1);
    if (digits.empty() || digits.size() > 3) return false;
    while (digits.size() < 3) digits += '0';
    if (!WholeNumber(digits, 0, 999, fraction)) return false;
  }
  mils = whole * 1000 + fraction;
  return mils >= 500;
}

bool Size(const std::string& text, LabelSize& size) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int width = 0;
  int height = 0;
  if (!Inches(Trimmed(text.substr(0, x)), width) || !Inches(Trimmed(text.substr(x + 1)), height))
    return false;
  // Stored only once both sides have parsed. Dpi is left alone, so the size and dpi keys may come
  // in either order.
  size.WidthMils = width;
  size.HeightMils = height;
  return true;
}

using Setter = std::function<std::string(const std::string&, LineSettings&)>;

// Maps each key to the function that checks and stores its value; it returns an empty string on
// success, else the reason for the error message. Keys match exactly, case and inner spaces
// included. The map is built at the first call and kept, so iterators into it stay valid.
const std::map<std::string, Setter>& Setters() {
  static const std::map<std::string, Setter> setters = {
      {"printer",
       [](const std::string& v, LineSettings& s) -> std::string {
         static const std::map<std::string, PrinterKind> kinds = {{"none", PrinterKind::None},
                                                                  {"zpl", PrinterKind::Zpl},
                                                                  {"system", PrinterKind::System},
                                                                  {"pdf", PrinterKind::Pdf}};
         const auto kind = kinds.find(v);
         if (kind == kinds.end()) return "the printer is none, zpl, system or pdf";
         s.Printer = kind->second;
         return {};
       }},
      {"address",
       [](const std::string& v, LineSettings& s) -> std::string {
         const size_t colon = v.rfind(':');
         // Without a colon substr takes the whole text and Port stays as it was; "labels:9101"
         // gives host "labels" and port 9101.
         s.Host = v.substr(0, colon);
         if (s.Host.empty() || s.Host.find_first_of(" \t") != std::string::npos)
           return "the address is a host name or address, optionally \":port\"";
         if (colon != std::string::npos && !WholeNumber(v.substr(colon + 1), 1, 65535, s.Port))
           return "the port is a number from 1 to 65535";
         return {};
       }},
      {"printer name",
       [](const std::string& v, LineSettings& s) -> std::string {
         s.PrinterName = v;
         return {};
       }},
      {"folder",
       [](const std::string& v, LineSettings& s) -> std::string {
         if (v.empty()) return "the folder is empty";
         s.Folder = v;
         return {};
       }},
      {"serial label size",
       [](const std::string& v, LineSettings& s) -> std::string {
         return Size(v, s.SerialSize) ? "" : "a size is WIDTHxHEIGHT in inches, at least 0.5";
       }},
      {"reject tag size",
       [](const std::string& v, LineSettings& s) -> std::string {
         return Size(v, s.RejectSize) ? "" : "a size is WIDTHxHEIGHT in inches, at least 0.5";
       }},
      {"dpi",
       [](const std::string& v, LineSettings& s) -> std::string {
         int dpi = 0;
         if (!WholeNumber(v, 100, 1200, dpi)) return "the dpi is a number from 100 to 1200";
         s.SerialSize.Dpi = s.RejectSize.Dpi = dpi;
         return {};
       }},
      {"barcode",
       [](const std::string& v, LineSettings& s) -> std::string {
         if (v == "code128") {
           s.Barcode = Symbology::Code128;
         } else if (v == "datamatrix") {
           s.Barcode = Symbology::DataMatrix;
         } else {
           return "the barcode is code128 or datamatrix";
         }
         return {};
       }},
      {"print",
       [](const std::string& v, LineSettings& s) -> std::string {
         if (v != "auto" && v != "on request") return "print is auto or on request";
         s.PrintAtVerdict = v == "auto";
         return {};
       }},
      {"sign in",
       [](const std::string& v, LineSettings& s) -> std::string {
         if (v != "on" && v != "off") return "sign in is on or off";
         s.SignIn = v == "on";
         return {};
       }},
      {"sign in idle minutes",
       [](const std::string& v, LineSettings& s) -> std::string {
         return WholeNumber(v, 0, 24 * 60, s.SignInIdleMinutes)
                    ? ""
                    : "the idle minutes are a number from 0 to 1440";
       }},
  };
  return setters;
}

}  // namespace

LineSettingsRead ParseLineSettings(const std::string& text) {
  LineSettings settings;
  LineSettingsRead read;
  size_t pos = 0;
  for (int number = 1; pos < text.size(); ++number) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // read.Settings is filled only after the last check, so a failure returns its message without
    // half-read settings.
    const auto fail = [&](const std::string& reason) {
      read.Error =
          std::string(kLineSettingsFile) + " line " + std::to_string(number) + ": " + reason;
      return read;
    };
    // A UTF-8 byte order mark would otherwise count as part of the first line's key.
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    // The comment is cut before the key is split off, so a value cannot contain '#'. It may
    // contain '=', since only the first one splits the line.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = Trimmed(line);
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return fail("not \"key = value\"");
    const std::string key = Trimmed(line.substr(0, equals));
    const auto setter = Setters().find(key);
    if (setter == Setters().end()) return fail("unknown key \"" + key + "\"");
    const std::string problem = setter->second(Trimmed(line.substr(equals + 1)), settings);
    if (!problem.empty()) return fail(problem);
  }
  // These checks wait for the end of the text because the address or folder may come after the
  // printer key.
  if (settings.Printer == PrinterKind::Zpl && settings.Host.empty())
    return {std::nullopt, std::string(kLineSettingsFile) + ": a zpl printer needs an address"};
  if (settings.Printer == PrinterKind::Pdf && settings.Folder.empty())
    return {std::nullopt, std::string(kLineSettingsFile) + ": a pdf printer needs a folder"};
  read.Settings = settings;
  return read;
}

LineSettingsRead ReadLineSettings(const std::string& dataFolder) {
  return ReadLineSettingsFile(dataFolder + kLineSettingsFile);
}

LineSettingsRead ReadLineSettingsFile(const std::string& name) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(OpenFileUtf8(name, "rb"), &std::fclose);
  if (!file) return {};
  std::string text;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
    text.append(buffer, got);
    // Checked after each block, so a huge file is given up early instead of being read whole;
    // exactly 65536 bytes still pass.
    if (text.size() > size_t{64} * 1024)
      return {std::nullopt, name + ": larger than a settings file is"};
  }
  return ParseLineSettings(text);
}
