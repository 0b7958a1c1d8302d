// Where each text and code sits on a label of a given size, in the
// printer's dots. Every printer draws the same layout: the ZPL printer
// with its own fonts and barcode commands, the others through a painter.
// Texts are laid out in a fixed pitch (a character is 0.6 of the text's
// height wide, twice that for East Asian wide letters), so that they fit
// whichever font draws them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "labels/label_content.h"

// Code 128 and DataMatrix for the serial number (the line's choice), QR for
// the run's id on a reject tag.
enum class Symbology { Code128, DataMatrix, Qr };

// A label's size: width and height in thousandths of an inch, and the
// printer's resolution in dots per inch.
struct LabelSize {
  int WidthMils = 2000;
  int HeightMils = 1000;
  int Dpi = 203;
  int WidthDots() const { return WidthMils * Dpi / 1000; }
  int HeightDots() const { return HeightMils * Dpi / 1000; }
};

struct LabelText {
  int X = 0;
  int Y = 0;
  int HeightDots = 0;  // the character cell's height
  int Width = 0;       // the room the line has, in dots (a font drawn wider is cut there)
  std::string Text;    // valid UTF-8, one line
};

struct LabelCode {
  int X = 0;  // the symbol's top left corner, its quiet zone outside
  int Y = 0;
  int Width = 0;  // the box the symbol is drawn in
  int Height = 0;
  int ModuleDots = 1;  // a bar's or cell's narrowest width
  Symbology Kind = Symbology::Code128;
  std::string Data;
};

struct LabelLayout {
  int WidthDots = 0;
  int HeightDots = 0;
  int Dpi = 203;
  std::vector<LabelText> Texts;
  std::vector<LabelCode> Codes;
};

// The serial label (serialCode is the line's symbology for the serial
// number) or the reject tag (its run id in a QR code).
LabelLayout LayOutLabel(const LabelContent& label, const LabelSize& size, Symbology serialCode);

// How many fixed-pitch columns a UTF-8 text takes.
int TextColumns(std::string_view text);
// The first line of text within columns, taken off its front.
std::string TakeLine(std::string_view& text, int columns);
// The text broken at spaces into lines of at most columns (a word longer
// than a line is broken inside).
std::vector<std::string> WrapText(std::string_view text, int columns);
// The lines, at most maxLines of them; when some are left over, the last
// one kept ends in "…" within columns.
std::vector<std::string> FitLines(std::vector<std::string> lines, int columns, size_t maxLines);
