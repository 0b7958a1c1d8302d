/*
 * Acts out the flash tool on a simulated desktop, where time moves only when Tick is called. Start
 * opens the main window, whose button runs Program; ticks then count down to the ready text or the
 * error window, and Terminate leads to the scripted result. Which phase the tool is in follows
 * from which of its window handles still exist on the desktop, together with the ticks left.
 */
#include "flashsimple/sim_flash_tool.h"

#include "flashtool/flash_tool_texts.h"

using namespace flash_texts;

SimFlashTool::SimFlashTool(SimDesktop& desktop, IniFiles& ini, const FlashToolPaths& paths)
    : desktop_(desktop), ini_(ini), paths_(paths) {}

// The handler keeps a pointer to this object, which must therefore outlive the desktop's use of
// it. Returning false tells the desktop that the path is not this program.
void SimFlashTool::Install() {
  desktop_.OnStartProgram = [this](const std::string& path) {
    if (path != paths_.ProgramPath) return false;
    Start();
    return true;
  };
}

bool SimFlashTool::Running() const { return desktop_.Exists(MainWindow); }

void SimFlashTool::Start() {
  if (Running()) return;
  ++Starts;
  MainWindow = desktop_.AddWindow("FLASHSimple " + script.version, [this] { Exit(); });
  desktop_.AddChild(MainWindow, "Target: H8/3664F");
  desktop_.AddChild(MainWindow, "FLASH program", [this] { Program(); });
}

void SimFlashTool::Program() {
  if (desktop_.Exists(ProgressWindow) || desktop_.Exists(ResultWindow)) return;
  const std::string settings =
      ini_.ReadString(paths_.IniPath, kRecentSection, kRecentKey, paths_.DefaultSettingsPath);
  const std::string image = ini_.ReadString(settings, kSettingsSection, kImageKey, "");
  // Without an image the progress window only reports the file error and
  // gives way to the error window.
  imageMissing_ = image.empty() || (ImageExists && !ImageExists(image));
  // Counted as the download begins, so a run scripted to end in errors counts too.
  if (!imageMissing_) {
    ImageProgrammed = image;
    ++Downloads;
  }
  ticksLeft_ = script.programTicks;
  ProgressWindow = desktop_.AddWindow("FLASH Progress");
  StatusText =
      desktop_.AddChild(ProgressWindow, imageMissing_ ? "Opening file" : "Programming " + image);
  desktop_.AddChild(ProgressWindow, "Terminate", [this] { Terminate(); });
}

void SimFlashTool::Tick() {
  if (!desktop_.Exists(ProgressWindow) || ticksLeft_ <= 0) return;
  // With programTicks at 3, two ticks only count down and the third acts; at zero the check above
  // ignores further ticks.
  if (--ticksLeft_ > 0) return;
  if (imageMissing_) {
    desktop_.Destroy(ProgressWindow);
    ShowResult(true, "No FLASH file selected");
  } else {
    desktop_.SetText(StatusText, "Ready, press Terminate");
  }
}

void SimFlashTool::Terminate() {
  if (ticksLeft_ > 0) return;  // still programming
  desktop_.Destroy(ProgressWindow);
  ShowResult(script.errors, script.errors ? "Verify error at H'0400" : "Download completed");
}

void SimFlashTool::ShowResult(bool errors, const std::string& text) {
  if (errors) {
    ResultWindow = desktop_.AddWindow("Operation messages");
    desktop_.AddChild(ResultWindow, text);
    // The button keeps its own window's handle, since ResultWindow is overwritten by the next
    // result.
    WindowHandle w = ResultWindow;
    desktop_.AddChild(ResultWindow, "Close", [this, w] { desktop_.Destroy(w); });
  } else {
    ResultWindow = desktop_.AddWindow("FLASHSimple");
    desktop_.AddChild(ResultWindow, text);
    WindowHandle w = ResultWindow;
    desktop_.AddChild(ResultWindow, "OK", [this, w] { desktop_.Destroy(w); });
  }
}

void SimFlashTool::SetResponding(bool responding) {
  for (WindowHandle w : {MainWindow, ProgressWindow, ResultWindow}) {
    desktop_.SetResponding(w, responding);
  }
}

void SimFlashTool::Exit() {
  for (WindowHandle w : {MainWindow, ProgressWindow, ResultWindow}) desktop_.Destroy(w);
}
