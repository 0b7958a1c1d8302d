// Reads a comma-separated text file one field at a time. It knows no rows:
// each field reports the character that ended it, and LineEnded tells the
// caller that a line ended somewhere since the caller last cleared it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class ReadCSV {
 public:
  // Opens the named file for reading; CR LF reads as a line feed.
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
  // Set when the field just read begins a line: the field before it ended
  // at anything but a comma, or control characters came before it (the
  // line break after a trailing comma is skipped, not returned).
  uint8_t NewLine = 0;
  // The last character taken from the stream (a CR LF pair counts as its
  // line feed), -1 before any.
  int LastChar = -1;
  // The first thing met that plain text lines never hold, or null: a
  // control character other than tab, CR and LF, a quoted part that runs
  // over a line end (it hides that line end), or one still open at the end
  // of the file. FlawAt is its byte offset, -1 when the stream cannot tell.
  // Reading goes on as usual; only the caller clears Flaw.
  const char* Flaw = nullptr;
  long FlawAt = -1;

 private:
  int Next();
  long LastOffset() const;
  void NoteFlaw(const char* what, long at);
};
