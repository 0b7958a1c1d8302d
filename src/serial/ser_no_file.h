// One locked transaction on the shared serial number file: read the last
// number recorded, optionally append the next record, release the file.
// The lock is the exclusive open itself, held from a successful
// ReadLastSerNo until AppendSerNo or destruction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "serial/serial_reuse.h"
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
  // the last record, 0 when the file holds none; the file stays held. A
  // record is a line of two fields or more whose first field is a whole
  // number; the last line of two fields or more decides. Only the final
  // 256 bytes are read while they hold such a line, else the window grows
  // back towards the start. -1 with nothing held when the operator gives
  // up, the file cannot be read, the deciding line's first field is not a
  // whole number (a heading as the file's first line is no record), or the
  // lines read are not plain text (a control character, an unpaired quote):
  // the log then says why and at which byte.
  int32_t ReadLastSerNo();

  // After ReadLastSerNo, with the file still held: reads it whole for what
  // it holds about number (its board records, the marker lines being no
  // board's, and the file's last record). The file stays held and an
  // AppendSerNo may follow. False when the file is not held or cannot be
  // read.
  bool FindUse(int32_t number, SerialNumberUse* use);

  // Appends "number,dd/mm/yy,text" with CR LF, after a line end when the
  // file lacks one and after the heading line when the file is empty, in
  // one write; makes it durable and releases the file. False when any step
  // failed: the file is then cut back to its length before the append, so
  // it never keeps part of a record, and released all the same.
  bool AppendSerNo(int32_t number, const std::string& text);

  int32_t FileHandle = -1;
  int32_t RetryCount = 0;
  int32_t LastNumber = 0;
  std::unique_ptr<ReadCSV> Reader;

  static constexpr int kAttemptsPerBatch = 21;
  static constexpr int kRetrySleepMs = 100;
  static constexpr long kReadWindow = 256;

  // Called once the record is written and before it is made durable; lets
  // a test stop the process at that point.
  std::function<void()> BeforeSync;

 private:
  struct Tail;
  bool OpenWithRetries();
  void Release();
  bool ReadTail(long start, Tail* tail);
  int32_t Refuse(const char* why, long at);

  ExclusiveFiles& files_;
  Clock& clock_;
  StationView& view_;
  DiagLog& diag_;
  std::string path_;
  long length_ = -1;   // before the append; -1 when the stream cannot tell
  int lastChar_ = -1;  // the file's last character, -1 when empty
};

// The third field of the marker line that restarts the sequence.
constexpr const char* kNewSequenceText = "New Sequence starts after here";
// The first line of a file that held nothing before its first record.
constexpr const char* kSerialHeading = "Serial Number,Date,Part Number";
