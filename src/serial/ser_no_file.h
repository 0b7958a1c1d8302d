// One locked transaction on the shared serial number file: read the last
// number recorded, optionally append the next record, release the file.
// The lock is the exclusive open itself, held from a successful
// ReadLastSerNo until AppendSerNo or destruction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "station/read_csv.h"

class Clock;
class DiagLog;
class ExclusiveFiles;
class StationView;
struct Station;

class SerNoFile {
 public:
  SerNoFile(ExclusiveFiles& files, Clock& clock, StationView& view, DiagLog& diag,
            std::string path);
  // On the station's own file (SerialFilePath) and services.
  explicit SerNoFile(Station& s);
  // Releases the file if it is still held; writes nothing.
  ~SerNoFile();
  SerNoFile(const SerNoFile&) = delete;
  SerNoFile& operator=(const SerNoFile&) = delete;

  // Opens the file exclusively (21 attempts 100 ms apart, then the
  // operator is asked whether to go on trying) and returns the number of
  // the last record in its final 256 bytes, 0 when none qualifies; the
  // file stays held. -1 with nothing held when the operator gives up, the
  // file cannot be read, or the last record's number is not a whole number.
  int32_t ReadLastSerNo();

  // Appends "number,dd/mm/yy,text" with CR LF, makes it durable and
  // releases the file. False when any step of writing failed (the record
  // may then be missing or incomplete); the file is released all the same.
  bool AppendSerNo(int32_t number, const std::string& text);

  int32_t FileHandle = -1;
  int32_t RetryCount = 0;
  int32_t LastNumber = 0;
  std::unique_ptr<ReadCSV> Reader;

  static constexpr int kAttemptsPerBatch = 21;
  static constexpr int kRetrySleepMs = 100;
  static constexpr long kReadWindow = 256;

 private:
  bool OpenWithRetries();
  void Release();

  ExclusiveFiles& files_;
  Clock& clock_;
  StationView& view_;
  DiagLog& diag_;
  std::string path_;
};

// The third field of the marker line that restarts the sequence.
constexpr const char* kNewSequenceText = "New Sequence starts after here";
