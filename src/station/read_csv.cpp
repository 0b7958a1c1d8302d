#include "station/read_csv.h"

#include <cstdio>

ReadCSV::ReadCSV(const char* fileName) {
  File = std::fopen(fileName, "rt");
  AtEnd = File == nullptr;
}

ReadCSV::ReadCSV(int fd) {
  File = fdopen(fd, "r+t");
  AtEnd = File == nullptr;
}

ReadCSV::~ReadCSV() {
  if (File) std::fclose(File);
}

namespace {
// Everything up to and including the space counts as blank, at both ends.
bool Blank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
}  // namespace

void ReadCSV::ReadField() {
  if (!File) {
    AtEnd = 1;
    return;
  }
  // Line ends and other control characters between fields are passed over,
  // so blank lines never yield a field.
  int c;
  do {
    c = std::fgetc(File);
    if (c == EOF) {
      AtEnd = 1;
      return;
    }
  } while (c < 0x20);

  std::string text;
  while (c != ',' && c >= 0x20) {  // EOF is below 0x20 too
    if (c == '"') {
      // A quoted part keeps commas and drops line breaks; an unclosed one
      // ends with the file.
      while ((c = std::fgetc(File)) != '"' && c != EOF) {
        if (c >= 0x20) text += static_cast<char>(c);
      }
      if (c == EOF) break;
    } else {
      text += static_cast<char>(c);
    }
    c = std::fgetc(File);
  }
  Terminator = static_cast<signed char>(c);

  size_t first = 0;
  size_t last = text.size();
  while (first < last && Blank(text[first])) ++first;
  while (last > first && Blank(text[last - 1])) --last;
  Field = text.substr(first, last - first);

  if (Terminator != ',') LineEnded = 1;
  AtEnd = std::feof(File) ? 1 : 0;
}
