/*
 * Turns each "&&" of a title into one "&"; a lone "&" stays.
 */
#include "station/station_view.h"

std::string LabelText(const std::string& title) {
  std::string out;
  for (size_t i = 0; i < title.size(); ++i) {
    out += title[i];
    if (title[i] == '&' && i + 1 < title.size() && title[i + 1] == '&') ++i;
  }
  return out;
}
