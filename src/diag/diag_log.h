// The diagnostic log of one board run: a printf-style call that feeds a
// window holding the newest 400 lines, with immediate repeats dropped.
#pragma once

#include <cstdarg>
#include <deque>
#include <functional>
#include <string>

#include "platform/listener_list.h"

class DiagLog {
 public:
  static constexpr int kLineLimit = 400;
  static constexpr int kBufferSize = 2048;

  // On when the program loads; the main window switches it off first thing.
  bool DiagLogEnabled = true;

  // Formats into a 2048-byte buffer (longer texts are cut to 2047
  // characters) and hands the text to DiagAppend.
  void DiagPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void DiagVPrintf(const char* format, va_list args);

  // Adds text as one entry unless it repeats the last text exactly.
  void DiagAppend(const char* text);

  // The timer's trim: keep the newest 400 lines.
  void TheTimerTimer();

  // Lines as a multi-line text box shows them: an entry holding line breaks
  // counts as several lines.
  const std::deque<std::string>& Lines() const { return lines_; }
  std::string Text() const;  // lines joined with "\r\n"
  void Clear() { lines_.clear(); }

  // Called after every change of Lines() (the log window listens here).
  std::function<void()> OnChanged;
  // Each line as it is added, on the thread that logs it (the window's,
  // which drives the station). The station passes the lines on as run
  // events (station/run_events.h); listen there.
  ListenerList<const std::string&> LineAdded;

 private:
  void AddEntry(const std::string& text);
  void Trim();

  std::deque<std::string> lines_;
  std::string last_text_;
};
