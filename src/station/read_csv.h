// Reads a comma-separated text file one field at a time. It knows no rows:
// each field reports the character that ended it, and LineEnded tells the
// caller that a line ended somewhere since the caller last cleared it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class ReadCSV {
 public:
  // Opens the named file for reading in text mode.
  explicit ReadCSV(const char* fileName);
  // A stream over an open descriptor for reading and then appending through
  // File. Once the stream is open the reader owns the descriptor; when it
  // could not be opened (AtEnd) the descriptor stays the caller's to close.
  explicit ReadCSV(int fd);
  ~ReadCSV();
  ReadCSV(const ReadCSV&) = delete;
  ReadCSV& operator=(const ReadCSV&) = delete;

  // Reads the next field into Field and Terminator and updates LineEnded
  // and AtEnd. At the end of the file it sets AtEnd and changes nothing else.
  void ReadField();

  // Set when opening failed and when the end of the file has been reached.
  uint8_t AtEnd = 0;
  // The last field read, without leading and trailing blanks.
  std::string Field;
  // What ended the last field: ',', a control character, or -1 for the end
  // of the file.
  signed char Terminator = 0;
  // The stream; null when opening failed.
  FILE* File = nullptr;
  // Set by every field that does not end at a comma; only the caller clears it.
  uint8_t LineEnded = 0;

 private:
  int Next();
};
