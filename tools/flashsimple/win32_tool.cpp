// flashsimple-win32: the stand-in flash tool in plain Win32, for the
// station's Windows automation. The same windows, buttons, image lookup
// and environment options as flashsimple-sim (flash_simple_windows.h,
// sim_options.h); it programs nothing.
#include <windows.h>

#include <filesystem>
#include <string>

#include "flashtool/flash_tool_paths.h"
#include "flashtool/flash_tool_texts.h"
#include "platform/ini_file_access.h"
#include "platform/utf8.h"
#include "sim_options.h"

namespace {

constexpr const char* kVersion = "1.4";
constexpr const char* kWindowClass = "FlashSimWin32Window";
const char* const kStages[] = {
    "Connecting to H8/3664F", "Erasing",          "Programming 25%", "Programming 50%",
    "Programming 75%",        "Programming 100%", "Verifying"};
// Seven entries: stage 0 shows when the progress window opens, ticks one to six show the rest, and
// the seventh tick finds no entry left and ends the download.
constexpr int kStageCount = sizeof kStages / sizeof kStages[0];
constexpr int kMissingImageStages = 3;

enum Control : int { kProgramId = 101, kTerminateId, kResultButtonId };
// Both timers belong to the main window, so they keep running when the progress window is
// destroyed and have to be killed by id.
enum TimerId : UINT_PTR { kStageTimer = 1, kHangTimer };

// The one tool of this process, as the windows' procedure sees it.
struct Tool {
  SimOptions options;
  FlashToolPaths paths;
  // A null progress or result handle means that window is not open; WindowProc clears them on
  // WM_DESTROY. The status handle is not cleared, so use it only while progress is set.
  HWND main = nullptr;
  HWND progress = nullptr;
  HWND status = nullptr;
  HWND result = nullptr;
  int stage = 0;
  bool ready = false;
  bool imageMissing = false;
  std::string image;
  std::string hangAt;  // the window whose showing starts the hang timer
};
Tool tool;

// Created hidden, for Show to bring up once its controls are in place. It has no owner window, so
// destroying the main window does not destroy the others.
HWND NewWindow(const char* title, int width, int height) {
  return CreateWindowExA(0, kWindowClass, title, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                         CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

HWND AddLabel(HWND window, const std::string& text, int y) {
  return CreateWindowExA(0, "STATIC", text.c_str(), WS_CHILD | WS_VISIBLE, 10, y, 360, 20, window,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

void AddButton(HWND window, const char* text, int id, int y) {
  CreateWindowExA(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, y, 160, 26, window,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                  nullptr);
}

// Needs tool.main to be set already, whichever window is shown, because the hang timer is attached
// to it.
void Show(HWND window, const char* name) {
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  // Once the window has been up a while the tool stops answering.
  if (tool.options.hangAt == name) SetTimer(tool.main, kHangTimer, 500, nullptr);
}

void ShowResult(bool errors, const std::string& text) {
  using namespace flash_texts;
  tool.result = NewWindow(errors ? kErrorWindow : kFinalMessage, 420, 130);
  AddLabel(tool.result, text, 10);
  AddButton(tool.result, errors ? kCloseButton : kOkButton, kResultButtonId, 40);
  SimLog(tool.options, errors ? "result errors" : "result ok");
  Show(tool.result, "result");
}

void Program() {
  using namespace flash_texts;
  // Pressed again while a download runs or its result shows: nothing new.
  if (tool.progress || tool.result) return;
  IniFileAccess ini;
  // The tool's ini file names the settings file used last, and that file names the image; without
  // an entry the default settings file is read.
  const std::string settings = ini.ReadString(tool.paths.IniPath, kRecentSection, kRecentKey,
                                              tool.paths.DefaultSettingsPath);
  tool.image = ini.ReadString(settings, kSettingsSection, kImageKey, "");
  std::error_code ec;
  // With the error code passed in, a path that cannot be examined yields false instead of
  // throwing, so it counts as missing, as does a directory.
  tool.imageMissing =
      tool.image.empty() || !std::filesystem::is_regular_file(PathFromUtf8(tool.image), ec);
  SimLog(tool.options, "settings " + settings);
  SimLog(tool.options, "image " + tool.image + (tool.imageMissing ? " missing" : ""));
  tool.stage = 0;
  tool.ready = false;
  tool.progress = NewWindow(kProgressWindow, 400, 120);
  tool.status =
      AddLabel(tool.progress, tool.imageMissing ? "Opening " + tool.image : kStages[0], 10);
  AddButton(tool.progress, kTerminateButton, kTerminateId, 40);
  // The first tick comes one full step from now. Setting a timer id that is still active replaces
  // that timer, so a leftover from a progress window closed in mid-run does not add extra ticks.
  SetTimer(tool.main, kStageTimer, static_cast<UINT>(tool.options.stepMs), nullptr);
  Show(tool.progress, "progress");
}

void Advance() {
  // The progress window was closed from its title bar, and its WM_DESTROY cleared the handle.
  if (!tool.progress) {
    KillTimer(tool.main, kStageTimer);
    return;
  }
  if (tool.imageMissing) {
    // Up for a few stages, as the open fails, so a watcher sees it.
    if (++tool.stage < kMissingImageStages) return;
    KillTimer(tool.main, kStageTimer);
    // DestroyWindow delivers WM_DESTROY before it returns, so tool.progress is already null when
    // the result window opens.
    DestroyWindow(tool.progress);
    ShowResult(true, "Cannot open the FLASH file " + tool.image);
    return;
  }
  if (++tool.stage < kStageCount) {
    SetWindowTextA(tool.status, kStages[tool.stage]);
    return;
  }
  // The timer repeats until killed; left running, it would come back here and end the same
  // download again.
  KillTimer(tool.main, kStageTimer);
  if (tool.options.errors) {
    DestroyWindow(tool.progress);
    ShowResult(true, "Verify error at H'0400 - the download has failed");
    return;
  }
  tool.ready = true;
  SetWindowTextA(tool.status, "Ready - press Terminate");
}

void Terminate() {
  // ready is set only by Advance after the last stage of a good run, so an earlier click changes
  // nothing.
  if (!tool.ready || !tool.progress) return;  // still programming
  tool.ready = false;
  DestroyWindow(tool.progress);
  ShowResult(false, "Download completed: " + tool.image);
}

void StopResponding() {
  // Killed first because the timer repeats: after a limited hang it would otherwise fire again and
  // block the tool anew.
  KillTimer(tool.main, kHangTimer);
  SimLog(tool.options, "not responding");
  if (tool.options.hangMs == 0) {
    for (;;) Sleep(1000);
  }
  // Sleeping inside the window procedure holds up the one message loop, so all the tool's windows
  // freeze together. Missed stage ticks do not pile up: after a long hang the download goes on
  // from the stage it had reached.
  Sleep(static_cast<DWORD>(tool.options.hangMs));
  SimLog(tool.options, "responding");
}

// Serves the main, progress and result windows alike; the window argument tells them apart where
// it matters.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) break;
      switch (LOWORD(wParam)) {
        case kProgramId:
          Program();
          return 0;
        case kTerminateId:
          Terminate();
          return 0;
        case kResultButtonId:
          // The button's parent receives the command, so this closes the result window itself.
          DestroyWindow(window);
          return 0;
      }
      break;
    case WM_TIMER:
      if (wParam == kStageTimer) Advance();
      if (wParam == kHangTimer) StopResponding();
      return 0;
    case WM_DESTROY:
      // Closing the main window ends the tool, whatever else is open.
      if (window == tool.main) PostQuitMessage(0);
      // Clearing both handles is what lets the program button start a new download, and what tells
      // Advance to stop its timer.
      if (window == tool.progress) tool.progress = nullptr;
      if (window == tool.result) tool.result = nullptr;
      return 0;
  }
  // Closing from the title bar arrives as WM_CLOSE, which the default handling turns into
  // DestroyWindow and so into the WM_DESTROY case above.
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // Options and paths come first: logging, the labels and the hang timer all read them from the
  // shared tool.
  tool.options = SimOptions::FromEnvironment();
  tool.paths = FlashToolPathsFromEnvironment();
  SimLog(tool.options, "started pid " + std::to_string(GetCurrentProcessId()) + " arguments " +
                           std::to_string(__argc - 1));
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A system colour used as a class brush has to be given as its index plus one.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassA(&windowClass)) return 1;

  tool.main = NewWindow((std::string("FLASHSimple ") + kVersion).c_str(), 420, 150);
  if (!tool.main) return 1;
  AddLabel(tool.main, "Target: H8/3664F", 10);
  AddLabel(tool.main, "Settings: " + tool.paths.IniPath, 34);
  AddButton(tool.main, flash_texts::kProgramButton, kProgramId, 64);
  SimLog(tool.options, "main window");
  Show(tool.main, "main");

  MSG message;
  // GetMessage returns 0 for WM_QUIT and -1 on an error; comparing with zero ends the loop in both
  // cases.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  SimLog(tool.options, "exit");
  return 0;
}
