#include "labels/label_layout.h"

#include <algorithm>

#include "platform/utf8.h"

namespace {

constexpr const char* kEllipsis = "\xE2\x80\xA6";  // "…"

char32_t CodePoint(std::string_view text, size_t pos, size_t length) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
  if (length == 1) return byte(0);
  char32_t cp = byte(0) & (0x7f >> length);
  for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(i) & 0x3f);
  return cp;
}

bool IsWide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115f) || (cp >= 0x2e80 && cp <= 0xa4cf) ||
         (cp >= 0xac00 && cp <= 0xd7a3) || (cp >= 0xf900 && cp <= 0xfaff) ||
         (cp >= 0xfe30 && cp <= 0xfe4f) || (cp >= 0xff00 && cp <= 0xff60) ||
         (cp >= 0xffe0 && cp <= 0xffe6) || cp >= 0x20000;
}

// One character's bytes and columns at pos (an ill-formed byte is one column).
struct Char {
  size_t Length;
  int Columns;
};
Char CharAt(std::string_view text, size_t pos) {
  const size_t length = Utf8CharLength(text, pos);
  if (length == 0) return {1, 1};
  return {length, IsWide(CodePoint(text, pos, length)) ? 2 : 1};
}

// The longest start of text within columns.
std::string_view Head(std::string_view text, int columns) {
  size_t pos = 0;
  int used = 0;
  while (pos < text.size()) {
    const Char c = CharAt(text, pos);
    if (used + c.Columns > columns) break;
    used += c.Columns;
    pos += c.Length;
  }
  return text.substr(0, pos);
}

}  // namespace

int TextColumns(std::string_view text) {
  int columns = 0;
  for (size_t pos = 0; pos < text.size();) {
    const Char c = CharAt(text, pos);
    columns += c.Columns;
    pos += c.Length;
  }
  return columns;
}

std::string TakeLine(std::string_view& text, int columns) {
  columns = std::max(columns, 2);
  std::string line;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty()) {
    size_t end = text.find(' ');
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(0, end);
    const int room = line.empty() ? columns : columns - TextColumns(line) - 1;
    if (TextColumns(word) <= room) {
      if (!line.empty()) line += ' ';
      line += word;
      text.remove_prefix(end);
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
      continue;
    }
    // A word longer than a whole line is broken inside; another one waits
    // for the next line.
    if (line.empty()) {
      const std::string_view head = Head(word, columns);
      line = head.empty() ? std::string(word.substr(0, CharAt(word, 0).Length)) : std::string(head);
      text.remove_prefix(line.size());
    }
    break;
  }
  return line;
}

std::vector<std::string> WrapText(std::string_view text, int columns) {
  std::vector<std::string> lines;
  for (std::string line = TakeLine(text, columns); !line.empty(); line = TakeLine(text, columns))
    lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> FitLines(std::vector<std::string> lines, int columns, size_t maxLines) {
  if (lines.size() <= maxLines) return lines;
  lines.resize(maxLines);
  if (maxLines == 0) return lines;
  std::string& last = lines.back();
  std::string head(Head(last, std::max(columns - 1, 0)));
  while (!head.empty() && head.back() == ' ') head.pop_back();
  last = head + kEllipsis;
  return lines;
}

namespace {

constexpr int kModuleMaxMils = 15;  // widest bar a label needs to scan well

// Code 128 in its widest form (one symbol per character): start, data,
// check symbol, stop, and ten modules of quiet zone each side.
int Code128Modules(const std::string& data) {
  return 11 * (static_cast<int>(data.size()) + 2) + 13 + 20;
}

// The smallest square DataMatrix that holds the data as one codeword per
// byte (what it takes at most), in modules, with a quiet zone of one.
int DataMatrixModules(const std::string& data) {
  struct Square {
    int Side;
    size_t Codewords;
  };
  static constexpr Square kSquares[] = {{10, 3},  {12, 5},   {14, 8},   {16, 12},  {18, 18},
                                        {20, 22}, {22, 30},  {24, 36},  {26, 44},  {32, 62},
                                        {36, 86}, {40, 114}, {44, 144}, {48, 174}, {52, 204}};
  for (const Square& square : kSquares)
    if (data.size() <= square.Codewords) return square.Side + 2;
  return 54;
}

// The smallest QR code (error correction M, byte mode) that holds the data,
// in modules, with its quiet zone of four each side.
int QrModules(const std::string& data) {
  static constexpr size_t kBytes[] = {14, 26, 42, 62, 84, 106, 122, 152, 180, 213};
  for (size_t version = 0; version < std::size(kBytes); ++version)
    if (data.size() <= kBytes[version]) return 17 + 4 * static_cast<int>(version + 1) + 8;
  return 65;
}

int ModuleDots(int boxDots, int modules, int dpi) {
  const int widest = std::max(1, kModuleMaxMils * dpi / 1000);
  return std::clamp(boxDots / modules, 1, widest);
}

LabelCode Code(Symbology kind, std::string data, int x, int y, int width, int height, int dpi) {
  LabelCode code;
  code.Kind = kind;
  code.X = x;
  code.Y = y;
  code.Width = width;
  code.Height = height;
  if (kind == Symbology::Code128) {
    code.ModuleDots = ModuleDots(width, Code128Modules(data), dpi);
  } else {
    const int modules = kind == Symbology::Qr ? QrModules(data) : DataMatrixModules(data);
    code.ModuleDots = std::max(1, std::min(width, height) / modules);
  }
  code.Data = std::move(data);
  return code;
}

// Lines placed from the top down; a line beside the code at the top right
// is as wide as the room left of it.
class Flow {
 public:
  Flow(LabelLayout& layout, int margin, int y, int besideRight, int besideBottom)
      : layout_(layout),
        margin_(margin),
        y_(y),
        besideRight_(besideRight),
        besideBottom_(besideBottom) {}

  int Room() const {
    const int right = y_ < besideBottom_ ? besideRight_ : layout_.WidthDots - margin_;
    return right - margin_;
  }
  int Columns(int height) const { return std::max(1, Room() * 5 / (height * 3)); }
  // Lines of the given height that still fit above the bottom margin.
  size_t Room(int height) const {
    const int left = layout_.HeightDots - margin_ - y_;
    return left < height ? 0 : static_cast<size_t>(left / Pitch(height));
  }
  void Add(const std::string& text, int height) {
    layout_.Texts.push_back({margin_, y_, height, Room(), text});
    y_ += Pitch(height);
  }
  // The paragraphs wrapped to the width at each line; false when they did
  // not all fit (the last line shown then ends in "…").
  bool AddWrapped(const std::vector<std::string>& paragraphs, int height) {
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      std::string_view rest = paragraphs[i];
      for (std::string line = TakeLine(rest, Columns(height)); !line.empty();
           line = TakeLine(rest, Columns(height))) {
        if (Room(height) == 0) return false;
        const bool more = !rest.empty() || i + 1 < paragraphs.size();
        if (Room(height) == 1 && more) {
          Add(FitLines({line, ""}, Columns(height), 1).front(), height);
          return false;
        }
        Add(line, height);
      }
    }
    return true;
  }
  bool AddWrapped(const std::string& text, int height) {
    return AddWrapped(std::vector<std::string>{text}, height);
  }
  static int Pitch(int height) { return height + height / 6; }

 private:
  LabelLayout& layout_;
  int margin_;
  int y_;
  int besideRight_;
  int besideBottom_;
};

void LayOutSerialLabel(const LabelContent& label, Symbology kind, LabelLayout& layout) {
  const int w = layout.WidthDots;
  const int h = layout.HeightDots;
  const int margin = std::max(4, h / 20);
  const int big = h * 16 / 100;
  const int small = std::max(h / 10, 65 * layout.Dpi / 1000);
  const std::string details = label.Date + "  " + label.Station;
  if (kind == Symbology::Code128) {
    const int barHeight = h * 38 / 100;
    layout.Codes.push_back(
        Code(kind, label.Serial, margin, margin, w - 2 * margin, barHeight, layout.Dpi));
    Flow flow(layout, margin, margin + barHeight + margin / 2, w - margin, 0);
    flow.Add(label.Serial, big);
    flow.AddWrapped("Part " + label.PartNumber, small);
    flow.AddWrapped(details, small);
    return;
  }
  const int side = h * 7 / 10;
  layout.Codes.push_back(Code(kind, label.Serial, margin, margin, side, side, layout.Dpi));
  LabelLayout right = layout;  // texts right of the square
  right.Texts.clear();
  const int left = 2 * margin + side;
  right.WidthDots = w - left;
  Flow flow(right, margin / 2, margin, right.WidthDots, 0);
  flow.Add(label.Serial, big);
  flow.AddWrapped("Part " + label.PartNumber, small);
  flow.AddWrapped(label.Date, small);
  flow.AddWrapped(label.Station, small);
  for (LabelText& text : right.Texts) {
    text.X += left;
    layout.Texts.push_back(std::move(text));
  }
}

void LayOutRejectTag(const LabelContent& label, LabelLayout& layout) {
  const int w = layout.WidthDots;
  const int h = layout.HeightDots;
  const int margin = std::max(4, h / 20);
  const int side = h * 42 / 100;
  const int heading = h * 13 / 100;
  const int small = std::max(h * 8 / 100, 65 * layout.Dpi / 1000);
  layout.Codes.push_back(
      Code(Symbology::Qr, label.RunId, w - margin - side, margin, side, side, layout.Dpi));
  Flow flow(layout, margin, margin, w - 2 * margin - side, margin + side);
  flow.Add("REJECT", heading);
  std::string board = label.Serial.empty() ? "" : "SN " + label.Serial + "  ";
  flow.AddWrapped(board + "Part " + label.PartNumber, small);
  flow.AddWrapped(label.Date + " " + label.Time + " UTC  " + label.Station, small);
  if (!label.Operator.empty()) flow.AddWrapped("Operator " + label.Operator, small);
  flow.AddWrapped(label.Reason, small);
}

}  // namespace

LabelLayout LayOutLabel(const LabelContent& label, const LabelSize& size, Symbology serialCode) {
  LabelLayout layout;
  layout.WidthDots = size.WidthDots();
  layout.HeightDots = size.HeightDots();
  layout.Dpi = size.Dpi;
  if (label.Kind == LabelKind::SerialLabel) {
    LayOutSerialLabel(label, serialCode, layout);
  } else {
    LayOutRejectTag(label, layout);
  }
  return layout;
}
