// The flash tool's window and button texts as the automation matches them
// (see WindowTextMatches), and the INI sections and keys it shares with
// the tool.
#pragma once

namespace flash_texts {
constexpr const char* kMainWindow = "FLASHSimple *";
constexpr const char* kProgramButton = "FLASH program";
constexpr const char* kProgressWindow = "FLASH Progress";
constexpr const char* kReadText = "Read*";
constexpr const char* kTerminateButton = "Terminate";
constexpr const char* kErrorWindow = "Operation messages";
constexpr const char* kCloseButton = "Close";
constexpr const char* kFinalMessage = "FLASHSimple";
constexpr const char* kOkButton = "OK";

constexpr const char* kRecentSection = "RECENTFILE";
constexpr const char* kRecentKey = "RecentFile";
constexpr const char* kSettingsSection = "SETTINGS";
constexpr const char* kImageKey = "FLASHFile";
}  // namespace flash_texts
