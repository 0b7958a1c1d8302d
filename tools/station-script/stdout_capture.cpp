#include "stdout_capture.h"

#include <unistd.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

// A scratch file that goes away when closed. The C runtime's tmpfile() on
// Windows makes its file in the root of the current drive, where a user
// may not write.
FILE* OpenScratchFile() {
#ifdef _WIN32
  char folder[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length > sizeof folder) return nullptr;
  if (GetTempFileNameA(folder, "scr", 0, name) == 0) return nullptr;
  const int fd = _open(name, _O_RDWR | _O_BINARY | _O_TEMPORARY);
  if (fd < 0) {
    DeleteFileA(name);
    return nullptr;
  }
  FILE* file = _fdopen(fd, "w+b");
  if (!file) _close(fd);
  return file;
#else
  return std::tmpfile();
#endif
}

// Reads up to size bytes at offset without moving the file position that
// the redirected standard output writes at.
long ReadAt(FILE* file, char* buffer, size_t size, long offset) {
#ifdef _WIN32
  // No pread: standard output shares this file's position, which is at the
  // end whenever it writes, so it is put back there.
  const int fd = _fileno(file);
  if (_lseek(fd, offset, SEEK_SET) < 0) return -1;
  const int n = _read(fd, buffer, static_cast<unsigned>(size));
  _lseek(fd, 0, SEEK_END);
  return n;
#else
  return static_cast<long>(::pread(::fileno(file), buffer, size, offset));
#endif
}

}  // namespace

StdoutCapture::StdoutCapture() {
  std::fflush(stdout);
  file_ = OpenScratchFile();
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
    const long n = ReadAt(file_, buffer, sizeof buffer, read_);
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
