#include "diag/diag_log.h"

#include <cstdio>

void DiagLog::DiagPrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  DiagVPrintf(format, args);
  va_end(args);
}

void DiagLog::DiagVPrintf(const char* format, va_list args) {
  char buffer[kBufferSize];
  // vsnprintf cuts an over-long text to the buffer instead of overrunning it.
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (n < 0) buffer[0] = '\0';
  DiagAppend(buffer);
}

void DiagLog::DiagAppend(const char* text) {
  if (!DiagLogEnabled) return;
  if (last_text_ != text) AddEntry(text);
  last_text_ = text;
  Trim();
}

void DiagLog::TheTimerTimer() { Trim(); }

// A text box adds each entry as a new line; line breaks inside the text
// split it into further lines, so "x\r\n" shows as "x" and an empty line.
void DiagLog::AddEntry(const std::string& text) {
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      LineAdded.Notify(current);
      lines_.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    current += c;
  }
  LineAdded.Notify(current);
  lines_.push_back(current);
  if (OnChanged) OnChanged();
}

void DiagLog::Trim() {
  bool changed = false;
  while (static_cast<int>(lines_.size()) > kLineLimit) {
    lines_.pop_front();
    changed = true;
  }
  if (changed && OnChanged) OnChanged();
}

std::string DiagLog::Text() const {
  std::string out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) out += "\r\n";
    out += lines_[i];
  }
  return out;
}
