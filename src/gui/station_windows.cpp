#include "gui/station_windows.h"

#include "gui/diag_form.h"
#include "gui/main_form.h"
#include "gui/new_sequence_form.h"
#include "gui/passed_form.h"
#include "gui/reject_form.h"
#include "gui/temp_serial_form.h"
#include "station/station.h"

StationWindows::StationWindows(const Platform& platform) : platform_(platform) {}

// Members go in reverse order: the log window lets go of the log before
// the station goes, and the station before the main window it shows on.
StationWindows::~StationWindows() = default;

std::optional<StartupFailure> StationWindows::Create(const StartupArguments& args) {
  mainForm_ = std::make_unique<TMainForm>();
  station_ = std::make_unique<Station>(platform_, *mainForm_);
  if (auto failure = FormCreate(*station_, args)) return failure;
  mainForm_->SetStation(station_.get());

  rejectForm_ = std::make_unique<TRejectForm>(mainForm_.get());
  passedForm_ = std::make_unique<TPassedForm>(mainForm_.get());
  diagForm_ = std::make_unique<TDiagForm>(station_->Diag, static_cast<int>(args.Positional.size()));
  tempSerial_ = std::make_unique<TTempSerial>();
  newSequence_ = std::make_unique<TNewSequence>();
  mainForm_->AttachWindows(rejectForm_.get(), passedForm_.get(), tempSerial_.get(),
                           newSequence_.get());
  return std::nullopt;
}
