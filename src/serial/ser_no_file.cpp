#include "serial/ser_no_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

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
// The file is shared by all stations; its lines end in CR LF, written as
// such (the descriptor is binary on every system).
constexpr const char* kLineEnd = "\r\n";

#ifdef _WIN32
int CommitToDisk(int fd) { return _commit(fd); }
int CloseDescriptor(int fd) { return _close(fd); }
bool SeekTo(int fd, long at) { return _lseek(fd, at, SEEK_SET) == at; }
bool CutBack(int fd, long length) { return _chsize_s(fd, length) == 0; }
int WriteSome(int fd, const char* data, size_t size) {
  return _write(fd, data, static_cast<unsigned>(size));
}
#else
int CommitToDisk(int fd) { return fsync(fd); }
int CloseDescriptor(int fd) { return close(fd); }
bool SeekTo(int fd, long at) { return lseek(fd, at, SEEK_SET) == at; }
bool CutBack(int fd, long length) { return ftruncate(fd, length) == 0; }
ssize_t WriteSome(int fd, const char* data, size_t size) { return write(fd, data, size); }
#endif

std::string DateText(const CalendarDate& d, char separator) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", d.Day % 100, separator, d.Month % 100,
                separator, d.Year % 100);
  return text;
}

// One write call where the system allows it, so that a process killed
// while appending leaves the whole text or none of it.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const auto n = WriteSome(fd, text.data() + done, text.size() - done);
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

// What reading the file from some point to its end found.
struct SerNoFile::Tail {
  bool fromFileStart = false;
  bool lineFound = false;    // a line of two fields or more
  bool lineIsFirst = false;  // ... and it is the file's first line
  std::string firstField;    // that line's first field
};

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

int32_t SerNoFile::Refuse(const char* why, long at) {
  diag_.DiagPrintf(
      "Serial file %s: %s at byte %ld; no number is given until the file is put "
      "right\r\n",
      path_.c_str(), why, at);
  Release();
  return -1;
}

// Reads the lines that begin at or after start, up to the end of the file.
// The line start falls in is not read: it is the tail of a line whose
// beginning was not seen. False when the stream fails.
bool SerNoFile::ReadTail(long start, Tail* tail) {
  ReadCSV& r = *Reader;
  FILE* f = r.File;
  std::clearerr(f);
  r.AtEnd = 0;
  r.Flaw = nullptr;
  r.FlawAt = -1;
  r.LastChar = -1;
  tail->fromFileStart = start == 0;
  if (length_ >= 0 && std::fseek(f, start > 0 ? start - 1 : 0, SEEK_SET) != 0) return false;
  if (start > 0) {
    int c;
    while ((c = std::getc(f)) != EOF && c >= 0x20) {
    }
    if (c == EOF) return !std::ferror(f);  // no line begins in the window
    if (c != '\t' && c != '\r' && c != '\n') {
      r.Flaw = "a control character";
      r.FlawAt = std::ftell(f) - 1;
    }
  }
  r.Terminator = '\n';  // what comes next begins a line
  bool firstLine = tail->fromFileStart;
  while (!r.AtEnd) {
    r.NewLine = 0;  // stays clear when the read finds only the end
    r.ReadField();
    if (!r.NewLine) continue;
    if (r.Terminator == ',') {
      tail->lineFound = true;
      tail->lineIsFirst = firstLine;
      tail->firstField = r.Field;
    }
    firstLine = false;
  }
  return !std::ferror(f);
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
  FILE* f = Reader->File;
  // A stream that cannot seek is read from where it stands.
  length_ = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;

  // The normal case reads the last 256 bytes only; the window grows back
  // towards the start while it holds no line of two fields or more, so a
  // long last line or trailing single-field lines never hide a record.
  Tail tail;
  for (long window = kReadWindow;; window *= 2) {
    const long start = length_ > window ? length_ - window : 0;
    tail = Tail();
    if (!ReadTail(start, &tail)) {
      diag_.DiagPrintf("Serial file %s cannot be read: %s\r\n", path_.c_str(),
                       std::strerror(errno));
      Release();
      return -1;
    }
    // Hand-made damage that would hide later lines from the reader.
    if (Reader->Flaw) return Refuse(Reader->Flaw, Reader->FlawAt);
    if (tail.lineFound || start == 0) break;
  }
  lastChar_ = Reader->LastChar;

  LastNumber = 0;
  if (!tail.lineFound) return LastNumber;  // empty, or a heading alone
  if (WholeNumber(tail.firstField, &LastNumber)) return LastNumber;
  if (tail.lineIsFirst) {
    LastNumber = 0;
    return LastNumber;  // the heading
  }
  // Reading a damaged record as 0 would restart the numbering at 1.
  diag_.DiagPrintf("Serial file %s: last record starts with \"%s\", not a number\r\n",
                   path_.c_str(), tail.firstField.c_str());
  Release();
  return -1;
}

namespace {
// A line's fields as a record: two fields or more, the first a number.
void NoteLine(const std::vector<std::string>& fields, int32_t number, SerialNumberUse* use) {
  SerialFileRecord record;
  if (fields.size() < 2 || !WholeNumber(fields[0], &record.Number)) return;
  record.Date = fields[1];
  if (fields.size() > 2) record.Text = fields[2];
  if (record.Number == number && record.Text != kNewSequenceText) {
    use->Given = record;
    ++use->TimesGiven;
  }
  use->LastRecord = std::move(record);
}
}  // namespace

bool SerNoFile::FindUse(int32_t number, SerialNumberUse* use) {
  *use = SerialNumberUse();
  use->LastNumber = LastNumber;
  if (!Reader || !Reader->File) return false;
  ReadCSV& r = *Reader;
  FILE* f = r.File;
  std::clearerr(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  r.AtEnd = 0;
  r.Terminator = '\n';  // the file's start begins a line
  std::vector<std::string> fields;
  while (!r.AtEnd) {
    r.NewLine = 0;
    r.ReadField();
    if (r.AtEnd && r.Terminator != -1) {
      // Only the end was found, no field: after a comma, an empty last one.
      if (r.Terminator == ',') fields.emplace_back();
      break;
    }
    if (r.NewLine) {
      NoteLine(fields, number, use);
      fields.clear();
    }
    fields.push_back(r.Field);
  }
  NoteLine(fields, number, use);
  return !std::ferror(f);
}

bool SerNoFile::AppendSerNo(int32_t number, const std::string& text) {
  if (!Reader || !Reader->File) {
    diag_.DiagPrintf("Serial file %s is not open for the record of %s\r\n", path_.c_str(),
                     FormatSerial(number).c_str());
    return false;
  }

  std::string out;
  if (lastChar_ < 0) {
    out = std::string(kSerialHeading) + kLineEnd;  // else the first record would be read as one
  } else if (lastChar_ == '\r') {
    out = "\n";  // completes the bare CR to a line end
  } else if (lastChar_ != '\n') {
    out = kLineEnd;  // the last line must not run into the new record
  }
  out += FormatSerial(number) + "," + DateText(clock_.Today(), clock_.DateSeparator()) + "," +
         text + kLineEnd;

  FILE* f = Reader->File;
  const int fd = FileHandle;
  const char* failedStep = nullptr;
  int error = 0;
  auto check = [&](bool done, const char* step) {
    if (!done && !failedStep) {
      failedStep = step;
      error = errno;
    }
    return done;
  };
  // Written past the stream, whose buffer holds only what was read: on a
  // failure nothing is left in a buffer to be written later.
  const bool written =
      check(length_ < 0 || SeekTo(fd, length_), "write") && check(WriteAll(fd, out), "write");
  if (written && BeforeSync) BeforeSync();
  // The record must be on disk before the lock goes, or another station
  // could read the old last number after a crash of this PC.
  if (written) check(CommitToDisk(fd) == 0, "sync");

  std::string undo;
  if (failedStep) {
    // A number not recorded whole is not taken: cut the file back so that
    // no part of the record stays in it.
    if (length_ >= 0 && CutBack(fd, length_) && CommitToDisk(fd) == 0) {
      undo = "; the file was cut back to " + std::to_string(length_) + " bytes";
    } else {
      undo = std::string("; the file could not be cut back: ") + std::strerror(errno);
    }
  }

  Reader->File = nullptr;
  check(std::fclose(f) == 0, "close");
  Release();

  if (failedStep) {
    diag_.DiagPrintf("Serial file %s: %s of the record of %s failed: %s%s\r\n", path_.c_str(),
                     failedStep, FormatSerial(number).c_str(), std::strerror(error), undo.c_str());
    return false;
  }
  return true;
}
