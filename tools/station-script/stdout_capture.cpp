#include "stdout_capture.h"

#include <unistd.h>

StdoutCapture::StdoutCapture() {
  std::fflush(stdout);
  file_ = std::tmpfile();
  if (!file_) return;
  saved_ = ::dup(STDOUT_FILENO);
  FILE* real = saved_ >= 0 ? ::fdopen(saved_, "w") : nullptr;
  if (!real || ::dup2(::fileno(file_), STDOUT_FILENO) < 0) {
    if (real) std::fclose(real);  // closes saved_
    saved_ = -1;
    std::fclose(file_);
    file_ = nullptr;
    return;
  }
  out_ = real;
}

StdoutCapture::~StdoutCapture() {
  if (!file_) return;
  std::fflush(stdout);
  std::fflush(out_);
  ::dup2(::fileno(out_), STDOUT_FILENO);
  std::fclose(out_);
  std::fclose(file_);
}

std::vector<std::string> StdoutCapture::Take() {
  std::vector<std::string> pieces;
  if (!file_) return pieces;
  std::fflush(stdout);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::pread(::fileno(file_), buffer, sizeof buffer, read_);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
    read_ += n;
  }
  std::string piece;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      if (!piece.empty()) pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}
