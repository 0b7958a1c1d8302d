// The stand-in tool's windows, in the order the station drives them:
//   "FLASHSimple <version>"  main window, button "FLASH program"
//   "FLASH Progress"         status text and "Terminate"; the text turns to
//                            "Ready - press Terminate" when a good download
//                            has ended
//   "FLASHSimple"            final message, button "OK"
//   "Operation messages"     error window, button "Close" (download errors,
//                            or no image to program)
// Closing the main window ends the program.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

#include "platform/ini_file_access.h"
#include "sim_options.h"
#include "station/station.h"

class QLabel;
class QWidget;

class FlashSimpleWindows {
 public:
  static constexpr const char* kVersion = "1.4";

  FlashSimpleWindows(SimOptions options, FlashToolPaths paths);
  ~FlashSimpleWindows();
  void Show();

 private:
  void Program();
  void Advance();
  void Terminate();
  void ShowResult(bool errors, const QString& text);
  void MaybeStopResponding(const char* window);
  // The image the tool is set to program, as the tool finds it.
  std::string ImageFromSettings(std::string* settingsPath);

  SimOptions options_;
  FlashToolPaths paths_;
  IniFileAccess ini_;
  std::unique_ptr<QWidget> main_;
  QPointer<QWidget> progress_;
  QPointer<QLabel> status_;
  QPointer<QWidget> result_;
  QTimer stages_;
  int stage_ = 0;
  bool ready_ = false;
  bool imageMissing_ = false;
  QString image_;
};
