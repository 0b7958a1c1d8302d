/*
 * Gives the serial panel its automatic look and turns stored titles into label text.
 */
#include "station/station_view.h"

void ShowAutomaticSerialNumber(StationView& view) {
  view.SetSerNoCaption("Auto");
  view.SetSerNoColor(colors::MoneyGreen);
  view.SetSerNoHint("Serial number for next card");
}

std::string LabelText(const std::string& title) {
  std::string out;
  for (size_t i = 0; i < title.size(); ++i) {
    out += title[i];
    // "A && B" becomes "A & B"; a lone & stays.
    if (title[i] == '&' && i + 1 < title.size() && title[i + 1] == '&') ++i;
  }
  return out;
}
