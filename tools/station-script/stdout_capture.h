// The port prints its read errors on standard output. The scripted
// station keeps its transcript on the real standard output and sends the
// process's standard output to a temporary file instead, so those prints
// can be shown as transcript entries of their own, in order.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class StdoutCapture {
 public:
  // Redirects standard output; Output() is where the real one now is.
  // Without a temporary file nothing is redirected and Output() is stdout.
  StdoutCapture();
  // Puts standard output back.
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  FILE* Output() const { return out_; }
  // What was printed since the last call, split at line ends (empty
  // pieces dropped); a piece without its line end is handed out as well.
  std::vector<std::string> Take();

 private:
  FILE* out_ = stdout;
  FILE* file_ = nullptr;
  int saved_ = -1;
  long read_ = 0;
};
