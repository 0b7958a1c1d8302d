// Reads a comma-separated text file one field at a time. It knows nothing
// of rows: each field reports the character that ended it, and LineEnded
// (set by any field not ended by a comma, never cleared here) lets the
// caller notice line ends. The stream is exposed so that an owner that
// opened the file for update can append after reading to the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class ReadCSV {
 public:
  // Opens the named file for reading in text mode; AtEnd when it failed.
  explicit ReadCSV(const char* fileName);
  // Opens a read/update text stream over an open descriptor; AtEnd when it
  // failed, and then the descriptor stays the caller's to close.
  explicit ReadCSV(int fd);
  // Closes the stream, and with it the descriptor it was made from.
  ~ReadCSV();
  ReadCSV(const ReadCSV&) = delete;
  ReadCSV& operator=(const ReadCSV&) = delete;

  // Reads the next field into Field (trimmed), Terminator, LineEnded and
  // AtEnd. At the end of the file Field and Terminator keep their values.
  void ReadField();

  uint8_t AtEnd = 0;
  std::string Field;
  signed char Terminator = 0;  // ',', a control character, or -1 (end of file)
  FILE* File = nullptr;
  uint8_t LineEnded = 0;
};
