// Keeps a record of every board run: follows the run through the engine's
// rows, collects its diagnostic log, and saves the record to the store the
// moment the run has its verdict, before the operator sees it. A board
// failed on the last row after it passed gets its record saved again as
// failed. A record that cannot be saved is reported, never a board failed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "records/record_store.h"
#include "records/run_record.h"
#include "station/run_observer.h"

struct Station;

// What every record of this station's runs says about where it ran: who
// was logged in, the product configuration as read, the board backend.
struct RunContext {
  std::string OperatorAccount;
  std::string ConfigFile;
  std::string ConfigDigest;
  std::string BoardBackend;  // board_backend::kHardware or kSimulated
};

class RunRecorder : public RunObserver {
 public:
  // Milliseconds since 1970, UTC.
  using NowFn = std::function<int64_t()>;

  RunRecorder(RecordStore& store, std::string stationName, std::string programVersion, NowFn now);

  void SetContext(RunContext context) { context_ = std::move(context); }

  // Becomes the station's observer and listens to its log.
  void Attach(Station& s);
  void Detach(Station& s);

  // A run has begun: its record so far (id, start, variant, operator).
  std::function<void(const RunRecord&)> OnBegun;
  // After each record is committed (the forwarder listens here).
  std::function<void(const RunRecord&)> OnSaved;
  // A record could not be saved; the text says why.
  std::function<void(const std::string&)> OnError;
  // The record the file did not take, to be saved again later.
  std::function<void(const RunRecord&)> OnSaveFailed;

  // A run's log lines kept at most; the oldest go first.
  static constexpr size_t kLogLineLimit = 4000;

  void RunBegun(const Station& s) override;
  void RowEntered(const Station& s) override;
  void RunEnded(const Station& s, const RunEnding& ending) override;

 private:
  void CloseRow();
  void TakeBoardResults(const Station& s);
  void SaveRecord();

  RecordStore& store_;
  const std::string stationName_;
  const std::string programVersion_;
  const NowFn now_;
  RunContext context_;

  std::optional<RunRecord> run_;
  bool ended_ = false;  // the verdict is in (a passed run waits on its last row)
  bool rowOpen_ = false;
  int64_t rowStartMs_ = 0;
  bool serialRowSeen_ = false;
  int32_t serialBeforeNumbering_ = 0;
};

// The station's program version, as records name it.
const char* StationProgramVersion();
