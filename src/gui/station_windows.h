// The station's six windows and its state, created in the station's order:
// the main window (whose creation runs the start-up), then the Failed and
// Passed windows, the log window and the two serial number dialogs.
#pragma once

#include <memory>
#include <optional>

#include "platform/platform.h"
#include "sequence/startup.h"

struct Station;
class TMainForm;
class TRejectForm;
class TPassedForm;
class TDiagForm;
class TTempSerial;
class TNewSequence;

class StationWindows {
 public:
  explicit StationWindows(const Platform& platform);
  ~StationWindows();
  StationWindows(const StationWindows&) = delete;
  StationWindows& operator=(const StationWindows&) = delete;

  // Creates the main window and runs its start-up. On success the other
  // windows follow and the main window takes the station's ticks and
  // clicks; on failure only the main window exists, not yet shown.
  std::optional<StartupFailure> Create(const StartupArguments& args);

  TMainForm& MainForm() { return *mainForm_; }
  Station& GetStation() { return *station_; }
  TRejectForm* RejectForm() { return rejectForm_.get(); }
  TPassedForm* PassedForm() { return passedForm_.get(); }
  TDiagForm* DiagForm() { return diagForm_.get(); }
  TTempSerial* TempSerial() { return tempSerial_.get(); }
  TNewSequence* NewSequence() { return newSequence_.get(); }

 private:
  Platform platform_;
  std::unique_ptr<TMainForm> mainForm_;
  std::unique_ptr<Station> station_;
  std::unique_ptr<TRejectForm> rejectForm_;
  std::unique_ptr<TPassedForm> passedForm_;
  std::unique_ptr<TDiagForm> diagForm_;
  std::unique_ptr<TTempSerial> tempSerial_;
  std::unique_ptr<TNewSequence> newSequence_;
};
