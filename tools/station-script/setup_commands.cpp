// data, remove-file, registry, date, date-separator: what the station finds
// when it starts (or later in its data directory), and the calendar it sees.
#include <cstdio>
#include <filesystem>

#include "platform/utf8.h"
#include "scenario.h"
#include "script_run.h"
#include "script_text.h"
#include "station/station_registry.h"
#include "transcript.h"

namespace {

// Parses each setup line in two steps: the handler checks its arguments at once and returns false
// on a bad line, then leaves in step.run a closure that changes the bench later. The closures
// capture parsed values by copy because the handler's locals are gone by then. A closure that
// cannot do its work returns r.Error; otherwise it adds a "bench" entry to the transcript. The
// registry settings share two bench members, MemoryReg and SystemReg, and which one is in use
// decides which settings are accepted.
bool DataCommand(LineArgs& args, Step& step) {
  std::string dir;
  if (!args.Text(&dir, "data directory")) return false;
  step.phase = Phase::Setup;
  step.run = [dir](ScriptRun& r) {
    std::string error;
    if (!r.GetBench().CopyDataDir(r.FromScenario(dir), &error)) return r.Error(error);
    // Registered only after the copy succeeded, since DataDir() names the copy; later entries then
    // show that path as <data>.
    r.Out().AddAlias(r.GetBench().DataDir(), "<data>");
    r.Out().Add("bench", "data directory " + dir + ", copied as <data>");
    return true;
  };
  return true;
}

// remove-file <name>: a file of the data directory's copy goes, as when
// someone deletes it while the station runs. Only names inside the copy.
bool RemoveFileCommand(LineArgs& args, Step& step) {
  std::string name;
  if (!args.Word(&name, "file name")) return false;
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return args.Fail("\"" + name + "\" is not a file name of the data directory");
  step.phase = Phase::Anytime;
  step.run = [name](ScriptRun& r) {
    const std::string& dir = r.GetBench().DataDir();
    // Looked up when the step runs, not when the line is parsed: the copy is itself made by an
    // earlier step.
    if (dir.empty()) return r.Error("no data directory yet");
    std::error_code ec;
    // remove() returns false without an error for a file that is not there, and sets ec when the
    // removal fails; both end in the same message.
    if (!std::filesystem::remove(PathFromUtf8(dir) / PathFromUtf8(name), ec) || ec)
      return r.Error("the data directory has no file " + name + " to remove");
    r.Out().Add("bench", name + " removed from the data directory");
    return true;
  };
  return true;
}

// The registry's state before the station starts, or whether it refuses
// to store values from now on.
bool RegistryCommand(LineArgs& args, Step& step) {
  int what = 0;
  // Choice yields the position in this list, and the case labels below depend on that order;
  // "refuse-writes", the last, falls to default.
  if (!args.Choice({"value", "key-missing", "value-missing", "not-string", "file", "refuse-writes"},
                   &what, "registry setting"))
    return false;
  step.phase = Phase::Setup;
  switch (what) {
    case 0: {
      std::string value;
      if (!args.Text(&value, "value")) return false;
      step.run = [value](ScriptRun& r) {
        if (!r.GetBench().ActiveRegistry().WriteUserString(kStationKey, kSerialNumberValue, value))
          return r.Error("the registry did not take the value");
        r.Out().Add("bench", "registry SerialNumber = \"" + value + "\"");
        return true;
      };
      return true;
    }
    case 1:
    case 2:
    case 3:
      step.run = [what](ScriptRun& r) {
        ScriptBench& b = r.GetBench();
        if (b.SystemReg) return r.Error("this state needs the in-memory registry");
        auto& keys = b.MemoryReg.UserKeys;
        // Erasing first gives all three states the same start, whatever was set before. State 1
        // stops there, 2 puts back an empty key, and 3 puts back the key with a value flagged
        // false.
        keys.erase(kStationKey);
        if (what == 2) keys[kStationKey];
        if (what == 3) keys[kStationKey][kSerialNumberValue] = {false, "\x01"};
        // Indexed by what, which is 1 to 3 here, so the first text is only a filler.
        static const char* const kText[] = {"", "registry key missing",
                                            "registry key without SerialNumber",
                                            "registry SerialNumber is not a string"};
        r.Out().Add("bench", kText[what]);
        return true;
      };
      return true;
    case 4: {
      std::string path;
      if (!args.AtEnd() && !args.Text(&path, "registry file")) return false;
      step.run = [path](ScriptRun& r) {
        ScriptBench& b = r.GetBench();
        // The file registry is built from a file name alone, so keys already set in memory would
        // not carry over to it.
        if (!b.MemoryReg.UserKeys.empty())
          return r.Error("\"registry file\" must come before the registry's other settings");
        // No name gives registry.ini in the temporary folder, "a.ini" gives a.ini there, and
        // "/x/a.ini" is used as it stands.
        const std::string file = path.empty()     ? b.TempRoot() + "/registry.ini"
                                 : path[0] == '/' ? path
                                                  : b.TempRoot() + "/" + path;
        // From here on the settings that need the in-memory registry are refused.
        b.SystemReg = MakeSystemRegistry(file);
        r.Out().Add("bench", "registry kept in " +
                                 SystemRegistryPlace(path.empty() ? "registry.ini" : path));
        return true;
      };
      return true;
    }
    default: {
      bool on = false;
      if (!args.OnOff(&on, "refuse-writes")) return false;
      // Replaces the Setup phase set above, as writes may start or stop failing mid-scenario.
      step.phase = Phase::Anytime;
      step.run = [on](ScriptRun& r) {
        if (r.GetBench().SystemReg) return r.Error("refuse-writes needs the in-memory registry");
        r.GetBench().MemoryReg.FailWrites = on;
        r.Out().Add("bench", on ? "registry refuses writes" : "registry takes writes");
        return true;
      };
      return true;
    }
  }
}

bool DateCommand(LineArgs& args, Step& step) {
  std::string text;
  if (!args.Word(&text, "date (dd/mm/yyyy)")) return false;
  int day = 0, month = 0, year = 0;
  char rest = 0;
  // The trailing %c catches leftovers: "5/3/2024" converts 3 fields and passes, "5/3/2024x"
  // converts 4 and is refused.
  if (std::sscanf(text.c_str(), "%d/%d/%d%c", &day, &month, &year, &rest) != 3 || day < 1 ||
      day > 31 || month < 1 || month > 12 || year < 1900 || year > 2999)
    return args.Fail("date \"" + text + "\" is not dd/mm/yyyy");
  step.phase = Phase::Anytime;
  step.run = [day, month, year, text](ScriptRun& r) {
    r.GetBench().Clock.Date = CalendarDate{day, month, year};
    r.Out().Add("bench", "today is " + text);
    return true;
  };
  return true;
}

bool DateSeparatorCommand(LineArgs& args, Step& step) {
  std::string text;
  if (!args.Word(&text, "separator")) return false;
  // Counts bytes, so a character that takes several in UTF-8 is refused.
  if (text.size() != 1) return args.Fail("the separator is one character");
  step.phase = Phase::Anytime;
  step.run = [text](ScriptRun& r) {
    r.GetBench().Clock.Separator = text[0];
    r.Out().Add("bench", "date separator \"" + text + "\"");
    return true;
  };
  return true;
}

}  // namespace

void AddSetupCommands(CommandTable& table) {
  table["data"] = DataCommand;
  table["remove-file"] = RemoveFileCommand;
  table["registry"] = RegistryCommand;
  table["date"] = DateCommand;
  table["date-separator"] = DateSeparatorCommand;
}
