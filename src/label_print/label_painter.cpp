#include "label_print/label_painter.h"

#include <zint.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <memory>
#include <mutex>

namespace {

struct SymbolDeleter {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

std::string PaintCode(QPainter& painter, const LabelCode& code) {
  std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) return "out of memory for a barcode";
  switch (code.Kind) {
    case Symbology::Code128:
      symbol->symbology = BARCODE_CODE128;
      break;
    case Symbology::DataMatrix:
      symbol->symbology = BARCODE_DATAMATRIX;
      symbol->option_3 = DM_SQUARE;
      break;
    case Symbology::Qr:
      symbol->symbology = BARCODE_QRCODE;
      symbol->option_1 = 2;  // error correction M, as the ZPL printer is told
      break;
  }
  symbol->input_mode = DATA_MODE;
  symbol->show_hrt = 0;
  symbol->output_options |= BARCODE_QUIET_ZONES;
  const int rc = ZBarcode_Encode_and_Buffer_Vector(
      symbol.get(), reinterpret_cast<const unsigned char*>(code.Data.data()),
      static_cast<int>(code.Data.size()), 0);
  if (rc >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0)
    return std::string("barcode for \"") + code.Data + "\": " + symbol->errtxt;
  const zint_vector& vector = *symbol->vector;
  double sx = 0;
  double sy = 0;
  if (code.Kind == Symbology::Code128) {
    // As wide as the bars at the layout's module width, the full height.
    sx = std::min<double>(code.Width, (symbol->width + 20.0) * code.ModuleDots) / vector.width;
    sy = code.Height / vector.height;
  } else {
    sx = sy = std::min(code.Width / vector.width, code.Height / vector.height);
  }
  for (const zint_vector_rect* r = vector.rectangles; r; r = r->next) {
    const QColor colour = r->colour == 8 ? Qt::white : Qt::black;
    painter.fillRect(QRectF(code.X + r->x * sx, code.Y + r->y * sy, r->width * sx, r->height * sy),
                     colour);
  }
  return {};
}

// The labels' font: Liberation Mono (SIL Open Font License), the system's
// on Linux (Debian fonts-liberation2); beside the program in fonts/ where
// the system has none (Windows).
constexpr const char* kLabelFont = "Liberation Mono";

void LoadLabelFont() {
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    if (QFontDatabase::families().contains(kLabelFont)) return;
    const QString dir = QCoreApplication::applicationDirPath() + "/fonts/";
    for (const char* file : {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf"})
      QFontDatabase::addApplicationFont(dir + file);
  });
}

}  // namespace

std::string PaintLabel(QPainter& painter, const LabelLayout& layout) {
  const QPaintDevice* device = painter.device();
  painter.setWindow(0, 0, layout.WidthDots, layout.HeightDots);
  painter.setViewport(0, 0, device->width(), device->height());
  painter.fillRect(QRect(0, 0, layout.WidthDots, layout.HeightDots), Qt::white);
  painter.setPen(Qt::black);
  for (const LabelCode& code : layout.Codes) {
    std::string problem = PaintCode(painter, code);
    if (!problem.empty()) return problem;
  }
  LoadLabelFont();
  QFont font(kLabelFont);
  font.setStyleHint(QFont::Monospace);
  for (const LabelText& text : layout.Texts) {
    // A character cell of the layout is 0.6 of its height wide: the
    // advance of a monospaced font at that pixel size.
    font.setPixelSize(std::max(1, text.HeightDots));
    painter.setFont(font);
    // Cut at the line's room: a font drawn wider than the layout's pitch
    // never runs into a code.
    painter.drawText(QRectF(text.X, text.Y, text.Width, text.HeightDots * 1.3),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromUtf8(text.Text.data(), static_cast<qsizetype>(text.Text.size())));
  }
  return {};
}
