// The station's process-wide state: one object that main() creates once
// and a test creates fresh. Stage actions, button handlers and timers are
// plain functions over it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "diag/diag_log.h"
#include "link/board_status.h"
#include "platform/platform.h"
#include "platform/window_automation.h"
#include "station/product_config.h"
#include "station/stage_entry.h"

class FTDIAccess;
class RunObserver;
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

  // USB port and board link, created once.
  std::unique_ptr<FTDIAccess> UsbPort;
  std::unique_ptr<USBSurla> BoardLink;
  uint8_t LinkActive = 0;
  BoardStatusRecord BoardStatus;

  // Start-up globals.
  std::unique_ptr<SharedSegment> SharedSegmentMap;
  std::string LastSerialNumber = "123456";
  std::string DataDrive;
  std::string DataDir;
  std::string ConfigFilePath;
  std::string SerialFilePath;
  int FullHeight = 0;
  int CompactHeight = 0;

  // Product configuration.
  std::array<ProductConfig, kMaxProductConfigs> ProductConfigs;
  int ConfigCount = 0;
  int32_t SelectedConfig = 0;
  std::string SelectedChipSerial;
  bool HasSelectedChipSerial = false;

  // Stage engine.
  const StageEntry* CurrentStage = nullptr;
  // Whoever keeps records of board runs (none: nobody).
  RunObserver* Runs = nullptr;
  const StageEntry* LastStage = nullptr;
  uint8_t RetestMode = 0;
  static constexpr uint8_t kNewBoardTable = 0;
  static constexpr uint8_t kRetestTable = 1;
  uint8_t NextPressed = 0;
  int32_t StageElapsedMs = 0;
  char FinalStageText[256] = {};

  // Board test stages.
  uint8_t StartStep = 0;
  static constexpr uint8_t kStartAwaitingSerial = 0;  // until the board reports its number
  static constexpr uint8_t kStartAskedDetails = 1;    // checksum, application, code version
  uint8_t SwitchStep = 0;
  static constexpr uint8_t kSwitchNotAsked = 0;
  static constexpr uint8_t kSwitchAwaiting1 = 1;
  static constexpr uint8_t kSwitchAwaiting2 = 2;
  static constexpr uint8_t kSwitchAwaitingRelease = 3;

  // Serial numbers.
  int32_t SerialToAssign = 0;
  uint8_t SerialJustThisCard = 0;
  uint8_t SerialForced = 0;
  uint8_t SerialStep = 0;
  static constexpr uint8_t kSerialNotAssigned = 0;
  static constexpr uint8_t kSerialAwaitingCard = 2;

  // Flash tool.
  FlashToolPaths FlashTool;
  uint8_t FlashToolState = 0;
  static constexpr uint8_t kToolNotStarted = 0;  // also FlashOutcome's "none seen"
  static constexpr uint8_t kToolRunning = 1;     // StepFlashTool runs each tick
  static constexpr uint8_t kToolProgrammed = 2;  // the final message showed
  static constexpr uint8_t kToolFailed = 3;      // the error window showed
  uint8_t FlashStep = 0;  // the steps are listed in flashtool/step_flash_tool.cpp
  static constexpr uint8_t kFlashFindTool = 0;
  static constexpr uint8_t kFlashPressProgram = 1;
  static constexpr uint8_t kFlashTerminateReads = 2;
  static constexpr uint8_t kFlashAwaitResult = 3;
  static constexpr uint8_t kFlashAnswerFinal = 4;
  static constexpr uint8_t kFlashCloseError = 5;
  static constexpr uint8_t kFlashCloseTool = 6;
  WindowHandle ToolWindow = kNoWindow;
  WindowHandle ProgressWindow = kNoWindow;
  WindowHandle MessageWindow = kNoWindow;
  uint8_t FlashOutcome = 0;  // kToolNotStarted, kToolProgrammed or kToolFailed
  WindowHandle FoundWindow = kNoWindow;

  // The selected configuration's row (row 0, the header, when none).
  const ProductConfig& Selected() const { return ProductConfigs[SelectedConfig]; }

  // SegmentState word of the shared segment (no-op without a segment).
  void SetSegmentState(uint32_t state);
  // One little-endian word of the shared segment; false without a segment.
  bool WriteSegmentWord(size_t offset, uint32_t value);
};

constexpr uint32_t kSegmentMarker = 0xaa8d4a8c;
constexpr size_t kSegmentSize = 81920;
constexpr size_t kSegmentMarkerOffset = 8192;
constexpr size_t kSegmentStateOffset = 8196;
constexpr const char* kSegmentName = "KOVRAMEX mapped file";
