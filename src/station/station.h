// The station's process-wide state: one object that main() creates once
// and a test creates fresh. Stage actions, button handlers and timers are
// plain functions over it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "diag/diag_log.h"
#include "platform/platform.h"
#include "platform/window_automation.h"
#include "station/board_run_state.h"
#include "station/flash_tool_steps.h"
#include "station/product_config.h"
#include "station/run_events.h"
#include "station/stage_entry.h"

class FTDIAccess;
class RunControl;
class USBSurla;
class SharedSegment;
class StationView;

// Where the flash tool and its files live. The defaults are the tool's
// fixed Windows paths; a Linux station or a test may point elsewhere.
struct FlashToolPaths {
  std::string IniPath = "c:\\Windows\\FLASHSimple.ini";
  std::string DefaultSettingsPath = "c:FLASHSimpleSettings.sfp";
  std::string ProgramPath = "C:\\FlashSimple\\FLASHSimple.exe";
};

struct Station {
  Station(const Platform& platform, StationView& view);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  const Platform platform;
  StationView& view;

  // Diagnostic log (DiagLogEnabled lives inside).
  DiagLog Diag;
  // How the board runs go (station/run_events.h), for whoever follows them;
  // the log's lines come here too.
  RunEvents Events;

  // USB port and board link, created once.
  std::unique_ptr<FTDIAccess> UsbPort;
  std::unique_ptr<USBSurla> BoardLink;
  uint8_t LinkActive = 0;

  // The board run under way, or the last one until the next begins
  // (station/board_run_state.h): the board's reports and each stage's step.
  BoardRunState Run;

  // Start-up globals.
  std::unique_ptr<SharedSegment> SharedSegmentMap;
  std::string LastSerialNumber = "123456";
  std::string DataDrive;
  std::string DataDir;
  std::string ConfigFilePath;
  std::string SerialFilePath;

  // Product configuration.
  std::array<ProductConfig, kMaxProductConfigs> ProductConfigs;
  int ConfigCount = 0;
  int32_t SelectedConfig = 0;
  std::string SelectedChipSerial;
  bool HasSelectedChipSerial = false;

  // Stage engine.
  const StageEntry* CurrentStage = nullptr;
  const StageEntry* LastStage = nullptr;
  uint8_t RetestMode = 0;
  static constexpr uint8_t kNewBoardTable = 0;
  static constexpr uint8_t kRetestTable = 1;
  uint8_t NextPressed = 0;
  int32_t StageElapsedMs = 0;
  // The engine, as far as the station and its stages may call it: the end
  // of a run (station/run_control.h). EngineStart gives it; none before.
  const RunControl* Engine = nullptr;

  // Serial numbers. The number and the operator's overrides (serial/
  // serial_overrides.cpp) last until the serial stage uses them, across
  // runs that end before it.
  int32_t SerialToAssign = 0;
  uint8_t SerialJustThisCard = 0;
  uint8_t SerialForced = 0;

  // Flash tool (src/flashtool/, station/flash_tool_steps.h): these outlive a
  // board run.
  FlashToolPaths FlashTool;
  FlashToolStatus FlashToolState = FlashToolStatus::NotStarted;
  FlashAutomationStep FlashStep = FlashAutomationStep::FindTool;
  WindowHandle ToolWindow = kNoWindow;
  WindowHandle ProgressWindow = kNoWindow;
  WindowHandle MessageWindow = kNoWindow;
  FlashToolStatus FlashOutcome = FlashToolStatus::NotStarted;  // NotStarted, Programmed or Failed
  WindowHandle FoundWindow = kNoWindow;

  // The selected configuration's row (row 0, the header, when none).
  const ProductConfig& Selected() const { return ProductConfigs[SelectedConfig]; }

  // SegmentState word of the shared segment (no-op without a segment).
  void SetSegmentState(uint32_t state);
  // One little-endian word of the shared segment; false without a segment.
  bool WriteSegmentWord(size_t offset, uint32_t value);

 private:
  Subscription logToEvents_;  // Diag's lines, published as LogLine
};

constexpr uint32_t kSegmentMarker = 0xaa8d4a8c;
constexpr size_t kSegmentSize = 81920;
constexpr size_t kSegmentMarkerOffset = 8192;
constexpr size_t kSegmentStateOffset = 8196;
constexpr const char* kSegmentName = "KOVRAMEX mapped file";
