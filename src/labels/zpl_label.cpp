/*
 * Writes a layout as one ZPL label: the page setup first, then one field for each code and each
 * text. Field places and closes them and passes their data through ZplFieldData, so that a '^' in
 * a record's text is printed and does not start a command.
 */
#include "labels/zpl_label.h"

#include <cstdio>

std::string ZplFieldData(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, a UTF-8 byte from 0x80 up would be negative and pass for a control
    // byte without this cast. The indicator '_' needs escaping too: "A_41" is sent as "A_5F41", or
    // it would print as "AA".
    const auto c = static_cast<unsigned char>(ch);
    if (c == '^' || c == '~' || c == '_' || c < 0x20 || c == 0x7f) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "_%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

namespace {

std::string Field(int x, int y, const std::string& command, std::string_view data) {
  return "^FO" + std::to_string(x) + "," + std::to_string(y) + command + "^FH^FD" +
         ZplFieldData(data) + "^FS\n";
}

}  // namespace

std::string ZplFromLayout(const LabelLayout& layout) {
  std::string zpl = "^XA\n^CI28\n^PW" + std::to_string(layout.WidthDots) + "\n^LL" +
                    std::to_string(layout.HeightDots) + "\n^LH0,0\n";
  for (const LabelCode& code : layout.Codes) {
    if (code.Kind == Symbology::Code128) {
      // The symbol starts after its quiet zone; no text line under it (the
      // label prints the number itself).
      const std::string height = std::to_string(code.Height);
      // With three-dot modules and a height of 77 this builds "^BY3,3,77^BCN,77,N,N,N,A".
      std::string command = "^BY" + std::to_string(code.ModuleDots);
      command += ",3," + height;
      command += "^BCN," + height;
      command += ",N,N,N,A";
      zpl += Field(code.X + 10 * code.ModuleDots, code.Y, command, code.Data);
    } else if (code.Kind == Symbology::DataMatrix) {
      // One module in from the box's corner here and four for QR below: the quiet zones the layout
      // counted when it chose ModuleDots.
      zpl += Field(code.X + code.ModuleDots, code.Y + code.ModuleDots,
                   "^BXN," + std::to_string(code.ModuleDots) + ",200", code.Data);
    } else {
      // "MA,": error correction M, the data's mode chosen by the printer.
      zpl += Field(code.X + 4 * code.ModuleDots, code.Y + 4 * code.ModuleDots,
                   "^BQN,2," + std::to_string(std::min(code.ModuleDots, 10)), "MA," + code.Data);
    }
  }
  for (const LabelText& text : layout.Texts) {
    const std::string height = std::to_string(text.HeightDots);
    // Three fifths of the height is the layout's character width: 20 dots high gives 12 wide.
    zpl += Field(text.X, text.Y, "^A0N," + height + "," + std::to_string(text.HeightDots * 3 / 5),
                 text.Text);
  }
  zpl += "^XZ\n";
  return zpl;
}
