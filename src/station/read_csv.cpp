#include "station/read_csv.h"

#include <stdio.h>

#include "platform/utf8.h"

namespace {
// Blanks and control characters: what a field's ends lose and what
// separates lines. Bytes from 0x80 up are ordinary characters.
bool IsControl(int c) { return c < 0x20; }
bool IsBlank(unsigned char c) { return c <= 0x20; }
bool IsLineText(int c) { return c >= 0x20 || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && IsBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}
}  // namespace

ReadCSV::ReadCSV(const char* fileName) {
  File = OpenFileUtf8(fileName, "rb");
  AtEnd = File == nullptr;
}

ReadCSV::ReadCSV(int fd) {
#ifdef _WIN32
  File = _fdopen(fd, "r+b");
#else
  File = fdopen(fd, "r+b");
#endif
  AtEnd = File == nullptr;
}

ReadCSV::~ReadCSV() {
  if (File) std::fclose(File);
}

// One character, with CR LF read as a single line feed. A lone CR stays a
// CR. The stream is binary on every system, so a Ctrl-Z is a byte like any
// other and offsets are the file's own.
int ReadCSV::Next() {
  int c = std::getc(File);
  if (c == '\r') {
    int following = std::getc(File);
    if (following == '\n') {
      c = '\n';
    } else if (following == EOF) {
      // Keep the end for the next read, as it would be after a line feed.
      std::clearerr(File);
    } else {
      std::ungetc(following, File);
    }
  }
  if (c == EOF) return c;
  LastChar = c;
  if (!IsLineText(c)) NoteFlaw("a control character", LastOffset());
  return c;
}

long ReadCSV::LastOffset() const {
  const long at = std::ftell(File);
  return at > 0 ? at - 1 : -1;
}

void ReadCSV::NoteFlaw(const char* what, long at) {
  if (Flaw) return;
  Flaw = what;
  FlawAt = at;
}

void ReadCSV::ReadField() {
  if (!File) {
    AtEnd = 1;
    return;
  }
  const bool afterLineEnd = Terminator != ',';
  int c;
  int skipped = -1;
  do {
    c = Next();
    if (c == EOF) {
      AtEnd = 1;
      return;
    }
    ++skipped;
  } while (IsControl(c));
  NewLine = afterLineEnd || skipped > 0;

  std::string field;
  while (c != EOF && c != ',' && !IsControl(c)) {
    if (c == '"') {
      // A quoted part: commas are kept, line breaks dropped; it ends at the
      // next quote, or at the end of the file when none follows.
      const long quoteAt = Flaw ? -1 : LastOffset();
      while ((c = Next()) != EOF && c != '"') {
        if (!IsControl(c))
          field += static_cast<char>(c);
        else
          NoteFlaw("a quoted part running over a line end", quoteAt);
      }
      if (c == EOF) {
        NoteFlaw("a quote that is not closed", quoteAt);
        break;
      }
    } else {
      field += static_cast<char>(c);
    }
    c = Next();
  }

  Terminator = c == EOF ? static_cast<signed char>(-1) : static_cast<signed char>(c);
  Field = Trimmed(field);
  if (Terminator != ',') LineEnded = 1;
  AtEnd = std::feof(File) != 0;
}
