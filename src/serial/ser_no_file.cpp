#include "serial/ser_no_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "diag/diag_log.h"
#include "platform/clock.h"
#include "platform/exclusive_file.h"
#include "serial/serial_text.h"
#include "station/station.h"
#include "station/station_view.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
#ifdef _WIN32
// A text-mode stream on Windows writes "\n" as CR LF itself.
constexpr const char* kLineEnd = "\n";
int CommitToDisk(FILE* f) { return _commit(_fileno(f)); }
int CloseDescriptor(int fd) { return _close(fd); }
#else
// The file is shared with Windows stations, so its lines end in CR LF here
// too; a text-mode stream on this system does not translate.
constexpr const char* kLineEnd = "\r\n";
int CommitToDisk(FILE* f) { return fsync(fileno(f)); }
int CloseDescriptor(int fd) { return close(fd); }
#endif

std::string DateText(const CalendarDate& d, char separator) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", d.Day % 100, separator, d.Month % 100,
                separator, d.Year % 100);
  return text;
}

bool WriteAll(FILE* f, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}
}  // namespace

SerNoFile::SerNoFile(ExclusiveFiles& files, Clock& clock, StationView& view, DiagLog& diag,
                     std::string path)
    : files_(files), clock_(clock), view_(view), diag_(diag), path_(std::move(path)) {}

SerNoFile::SerNoFile(Station& s)
    : SerNoFile(*s.platform.exclusiveFiles, *s.platform.clock, s.view, s.Diag, s.SerialFilePath) {}

SerNoFile::~SerNoFile() { Release(); }

void SerNoFile::Release() {
  Reader.reset();  // closing the stream closes the descriptor and ends the lock
  FileHandle = -1;
}

bool SerNoFile::OpenWithRetries() {
  for (;;) {
    FileHandle = files_.OpenExclusive(path_);
    if (FileHandle >= 0) return true;
    // Missing, no access and held elsewhere all look alike: wait and retry.
    clock_.SleepMs(kRetrySleepMs);
    if (++RetryCount < kAttemptsPerBatch) continue;
    if (view_.MessageBox("Serial File Locked, Retry?", "File Lock", MessageButtons::YesNo) !=
        MessageAnswer::Yes) {
      return false;
    }
    RetryCount = 0;
  }
}

int32_t SerNoFile::ReadLastSerNo() {
  Release();
  RetryCount = 0;
  if (!OpenWithRetries()) return -1;

  Reader = std::make_unique<ReadCSV>(FileHandle);
  if (!Reader->File) {
    diag_.DiagPrintf("Serial file %s cannot be read: %s\r\n", path_.c_str(), std::strerror(errno));
    Reader.reset();
    CloseDescriptor(FileHandle);
    FileHandle = -1;
    return -1;
  }

  // Only the tail is read; a file shorter than the window fails this move
  // and is read from its start.
  std::fseek(Reader->File, -kReadWindow, SEEK_END);

  // The last number is the first field of the last line of two fields or
  // more that begins after a line end inside the window.
  LastNumber = 0;
  bool lineEnded = false;
  bool lastIsNumber = true;
  std::string lastField;
  Reader->Terminator = 0;  // nothing read yet: an empty file needs no line end
  while (!Reader->AtEnd) {
    Reader->ReadField();
    if (Reader->Terminator != ',') {
      lineEnded = true;
    } else if (lineEnded) {
      lastIsNumber = WholeNumber(Reader->Field, &LastNumber);
      if (!lastIsNumber) lastField = Reader->Field;
      lineEnded = false;
    }
  }

  if (std::ferror(Reader->File)) {
    diag_.DiagPrintf("Serial file %s cannot be read: %s\r\n", path_.c_str(), std::strerror(errno));
    Release();
    return -1;
  }
  // Reading a damaged record as 0 would restart the numbering at 1.
  if (!lastIsNumber) {
    diag_.DiagPrintf("Serial file %s: last record starts with \"%s\", not a number\r\n",
                     path_.c_str(), lastField.c_str());
    Release();
    return -1;
  }
  return LastNumber;
}

bool SerNoFile::AppendSerNo(int32_t number, const std::string& text) {
  if (!Reader || !Reader->File) {
    diag_.DiagPrintf("Serial file %s is not open for the record of %s\r\n", path_.c_str(),
                     FormatSerial(number).c_str());
    return false;
  }
  while (!Reader->AtEnd) Reader->ReadField();

  FILE* f = Reader->File;
  const char* failedStep = nullptr;
  int error = 0;
  auto check = [&](bool done, const char* step) {
    if (!done && !failedStep) {
      failedStep = step;
      error = errno;
    }
    return done;
  };

  // A last line without its line end must not run into the new record.
  bool written = true;
  if (Reader->Terminator < 0) written = check(WriteAll(f, kLineEnd), "write");
  if (written) {
    const std::string record = FormatSerial(number) + "," +
                               DateText(clock_.Today(), clock_.DateSeparator()) + "," + text +
                               kLineEnd;
    written = check(WriteAll(f, record), "write");
  }
  // The record must be on disk before the lock goes, or another station
  // could read the old last number after a crash of this PC.
  if (written && check(std::fflush(f) == 0, "flush")) check(CommitToDisk(f) == 0, "sync");

  Reader->File = nullptr;
  check(std::fclose(f) == 0, "close");
  Release();

  if (failedStep) {
    diag_.DiagPrintf("Serial file %s: %s of the record of %s failed: %s\r\n", path_.c_str(),
                     failedStep, FormatSerial(number).c_str(), std::strerror(error));
    return false;
  }
  return true;
}
