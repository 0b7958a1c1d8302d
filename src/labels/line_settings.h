// The line's settings for labels and sign-in, from the file Line.cfg beside
// the product configuration. One "key = value" a line; '#' starts a
// comment. Without the file nothing is printed and nobody is asked to sign
// in: the station works as it always has.
#pragma once

#include <optional>
#include <string>

#include "labels/label_layout.h"

constexpr const char* kLineSettingsFile = "Line.cfg";

enum class PrinterKind {
  None,    // no labels
  Zpl,     // a network label printer taking ZPL on a raw TCP port
  System,  // a printer the system knows (CUPS, the Windows printers)
  Pdf,     // a PDF file per label into a folder
};

struct LineSettings {
  PrinterKind Printer = PrinterKind::None;
  std::string Host;         // Zpl
  int Port = 9100;          // Zpl
  std::string PrinterName;  // System; empty: the system's default printer
  std::string Folder;       // Pdf; a relative folder is in the data folder
  LabelSize SerialSize{2000, 1000, 203};
  LabelSize RejectSize{4000, 2000, 203};
  Symbology Barcode = Symbology::Code128;
  bool PrintAtVerdict = true;  // false: only when asked (Reprint)
  bool SignIn = false;
  int SignInIdleMinutes = 30;  // asked again after so long without a run; 0: never
};

struct LineSettingsRead {
  // Empty when the file is absent (no labels, no sign-in) or malformed.
  std::optional<LineSettings> Settings;
  // For a malformed file: "Line.cfg line N: reason"; empty otherwise.
  std::string Error;
};

LineSettingsRead ParseLineSettings(const std::string& text);
// Reads dataFolder + kLineSettingsFile (dataFolder ends in a separator).
LineSettingsRead ReadLineSettings(const std::string& dataFolder);
// Reads the settings file at path.
LineSettingsRead ReadLineSettingsFile(const std::string& path);
