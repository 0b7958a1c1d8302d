// board, fault, unit, driver, unplug, plug, lock-serial, unlock-serial:
// the simulated board, its USB unit and driver, and another station that
// holds the serial number file.
#include <climits>

#include "scenario.h"
#include "script_bench.h"
#include "script_run.h"
#include "script_text.h"
#include "transcript.h"

namespace {

// Ties a name in the script to a member of BoardValues. The pointer to member lets one loop set
// whichever field was named, so a new int32_t value needs only a row in the table below.
struct IntField {
  const char* name;
  int32_t BoardValues::*field;
};
constexpr IntField kBoardValues[] = {
    {"SerialNumber", &BoardValues::SerialNumber},
    {"Checksum", &BoardValues::Checksum},
    {"Application", &BoardValues::Application},
    {"CodeVersion", &BoardValues::CodeVersion},
    {"SelfTest", &BoardValues::SelfTest},
    {"AcceptorCount", &BoardValues::AcceptorCount},
    {"DispenserCount", &BoardValues::DispenserCount},
    {"MeterStatus", &BoardValues::MeterStatus},
    {"Switches", &BoardValues::Switches},
};

// board <BoardValues field> <value> | board IdleBytesBetweenFrames <n> |
// board defaults
bool BoardCommand(LineArgs& args, Step& step) {
  // Arguments are read and checked now, while the line is parsed; the lambda left in step.run
  // changes the bench and notes it in the transcript when the step runs. The other commands here
  // are split the same way.
  std::string name;
  if (!args.Word(&name, "board value")) return false;
  step.phase = Phase::Anytime;
  if (name == "defaults") {
    step.run = [](ScriptRun& r) {
      BoardSimulator& board = r.GetBench().World.Board;
      board.Values = BoardValues{};
      board.Faults = BoardFaults{};
      // This count is a member of the simulator itself, not of Values or Faults, so resetting
      // those two does not touch it and it is set back separately.
      board.IdleBytesBetweenFrames = 2;
      r.Out().Add("bench", "board values and faults back to their defaults");
      return true;
    };
    return true;
  }
  if (name == "IdleBytesBetweenFrames") {
    int64_t n = 0;
    if (!args.Count(64, &n, "idle bytes")) return false;
    step.run = [n](ScriptRun& r) {
      r.GetBench().World.Board.IdleBytesBetweenFrames = static_cast<int>(n);
      r.Out().Add("bench", "board IdleBytesBetweenFrames = " + std::to_string(n));
      return true;
    };
    return true;
  }
  // The fixed names were handled above; whatever is left must be a row of the table. Only the row
  // that matches reads a value, so an unknown name is reported before anything after it is read.
  for (const IntField& f : kBoardValues) {
    if (name != f.name) continue;
    int32_t value = 0;
    if (!args.Int32(&value, f.name)) return false;
    // f is captured by value: the copy holds a pointer to a literal and a member pointer, both
    // still good after this function has returned.
    step.run = [f, value](ScriptRun& r) {
      r.GetBench().World.Board.Values.*f.field = value;
      r.Out().Add("bench", std::string("board ") + f.name + " = " + std::to_string(value));
      return true;
    };
    return true;
  }
  return args.Fail("unknown board value \"" + name + "\"");
}

// The counterpart of IntField for the plain int members of BoardFaults; Silent, Echo and
// UnknownCode have other types and are handled by name in FaultCommand.
struct FaultField {
  const char* name;
  int BoardFaults::*field;
};
constexpr FaultField kFaultCounts[] = {
    {"ReplyDelayPolls", &BoardFaults::ReplyDelayPolls},
    {"ReplyDelayMs", &BoardFaults::ReplyDelayMs},
    {"EchoFaultAt", &BoardFaults::EchoFaultAt},
    {"UnknownFrameEvery", &BoardFaults::UnknownFrameEvery},
    {"GarbageAtReply", &BoardFaults::GarbageAtReply},
    {"GarbageBytes", &BoardFaults::GarbageBytes},
};

// fault <BoardFaults field> <value>
bool FaultCommand(LineArgs& args, Step& step) {
  std::string name;
  if (!args.Word(&name, "board fault")) return false;
  step.phase = Phase::Anytime;
  if (name == "Silent") {
    bool on = false;
    if (!args.OnOff(&on, "Silent")) return false;
    step.run = [on](ScriptRun& r) {
      r.GetBench().World.Board.Faults.Silent = on;
      r.Out().Add("bench", std::string("board fault Silent ") + (on ? "on" : "off"));
      return true;
    };
    return true;
  }
  if (name == "Echo") {
    int kind = 0;
    // The position of the word becomes the EchoFault value by a cast and also indexes kNames, so
    // this list, kNames and the enum must keep one order. Missing gives 2, and kNames[2] is shown.
    if (!args.Choice({"None", "Wrong", "Missing", "Duplicated"}, &kind, "echo fault")) return false;
    step.run = [kind](ScriptRun& r) {
      static const char* const kNames[] = {"None", "Wrong", "Missing", "Duplicated"};
      r.GetBench().World.Board.Faults.Echo = static_cast<EchoFault>(kind);
      r.Out().Add("bench", std::string("board fault Echo ") + kNames[kind]);
      return true;
    };
    return true;
  }
  if (name == "UnknownCode") {
    int32_t code = 0;
    if (!args.Int32(&code, "code")) return false;
    // Checked here because the cast in the step would silently cut a larger number down: 65536
    // would become 0.
    if (code < 0 || code > 0xFFFF) return args.Fail("a code has 16 bits");
    step.run = [code](ScriptRun& r) {
      r.GetBench().World.Board.Faults.UnknownCode = static_cast<uint16_t>(code);
      r.Out().Add("bench", "board fault UnknownCode = " + std::to_string(code));
      return true;
    };
    return true;
  }
  for (const FaultField& f : kFaultCounts) {
    if (name != f.name) continue;
    int32_t value = 0;
    if (!args.Int32(&value, f.name)) return false;
    step.run = [f, value](ScriptRun& r) {
      r.GetBench().World.Board.Faults.*f.field = value;
      r.Out().Add("bench", std::string("board fault ") + f.name + " = " + std::to_string(value));
      return true;
    };
    return true;
  }
  return args.Fail("unknown board fault \"" + name + "\"");
}

// A driver constant under the name scripts use for it; NamedValue searches tables of these.
struct Named {
  const char* name;
  uint32_t value;
};
constexpr Named kStatuses[] = {
    {"FT_OK", d2xx::FT_OK},
    {"FT_INVALID_HANDLE", d2xx::FT_INVALID_HANDLE},
    {"FT_DEVICE_NOT_FOUND", d2xx::FT_DEVICE_NOT_FOUND},
    {"FT_DEVICE_NOT_OPENED", d2xx::FT_DEVICE_NOT_OPENED},
    {"FT_IO_ERROR", d2xx::FT_IO_ERROR},
    {"FT_INSUFFICIENT_RESOURCES", d2xx::FT_INSUFFICIENT_RESOURCES},
    {"FT_INVALID_PARAMETER", d2xx::FT_INVALID_PARAMETER},
    {"FT_INVALID_BAUD_RATE", d2xx::FT_INVALID_BAUD_RATE},
    {"FT_DEVICE_NOT_OPENED_FOR_ERASE", d2xx::FT_DEVICE_NOT_OPENED_FOR_ERASE},
    {"FT_DEVICE_NOT_OPENED_FOR_WRITE", d2xx::FT_DEVICE_NOT_OPENED_FOR_WRITE},
    {"FT_FAILED_TO_WRITE_DEVICE", d2xx::FT_FAILED_TO_WRITE_DEVICE},
    {"FT_EEPROM_READ_FAILED", d2xx::FT_EEPROM_READ_FAILED},
    {"FT_EEPROM_WRITE_FAILED", d2xx::FT_EEPROM_WRITE_FAILED},
    {"FT_EEPROM_ERASE_FAILED", d2xx::FT_EEPROM_ERASE_FAILED},
    {"FT_EEPROM_NOT_PRESENT", d2xx::FT_EEPROM_NOT_PRESENT},
    {"FT_EEPROM_NOT_PROGRAMMED", d2xx::FT_EEPROM_NOT_PROGRAMMED},
    {"FT_INVALID_ARGS", d2xx::FT_INVALID_ARGS},
    {"FT_NOT_SUPPORTED", d2xx::FT_NOT_SUPPORTED},
    {"FT_OTHER_ERROR", d2xx::FT_OTHER_ERROR},
};
constexpr Named kChips[] = {
    {"BM", d2xx::FT_DEVICE_BM},       {"AM", d2xx::FT_DEVICE_AM},
    {"100AX", d2xx::FT_DEVICE_100AX}, {"UNKNOWN", d2xx::FT_DEVICE_UNKNOWN},
    {"2232C", d2xx::FT_DEVICE_2232C}, {"232R", d2xx::FT_DEVICE_232R},
    {"2232H", d2xx::FT_DEVICE_2232H}, {"4232H", d2xx::FT_DEVICE_4232H},
    {"232H", d2xx::FT_DEVICE_232H},
};

// A name of the table, or a number.
template <size_t N>
bool NamedValue(LineArgs& args, const Named (&table)[N], uint32_t* value, const char* what,
                std::string* written = nullptr) {
  // The table is searched first, and a number is tried only when no name matches, so a script can
  // also give a value that has no row.
  std::string word;
  if (!args.Word(&word, what)) return false;
  // Kept as the script wrote it, name or number, so the transcript can repeat it.
  if (written) *written = word;
  for (const Named& n : table) {
    if (word == n.name) {
      *value = n.value;
      return true;
    }
  }
  int32_t number = 0;
  if (ParseInt32(word, &number)) {
    *value = static_cast<uint32_t>(number);
    return true;
  }
  return args.Fail(std::string("unknown ") + what + " \"" + word + "\"");
}

bool CallByName(const std::string& name, FtCall* call) {
  // Compares against FtCallName for each value from 0 to kFtCallCount - 1, so there is no second
  // list of names to keep in step; this relies on the calls being numbered from 0 without gaps. On
  // a miss *call is left as it was.
  for (int i = 0; i < kFtCallCount; ++i) {
    if (name == FtCallName(static_cast<FtCall>(i))) {
      *call = static_cast<FtCall>(i);
      return true;
    }
  }
  return false;
}

// The same scheme for the on/off members of SimFtUnit, under the hyphenated names that scripts
// use.
struct UnitFlag {
  const char* name;
  bool SimFtUnit::*field;
};
constexpr UnitFlag kUnitFlags[] = {
    {"open-elsewhere", &SimFtUnit::OpenElsewhere},
    {"disabled", &SimFtUnit::Disabled},
    {"descriptor-failure", &SimFtUnit::DescriptorFailure},
    {"hung", &SimFtUnit::Hung},
    {"reset-cures-hang", &SimFtUnit::ResetCuresHang},
    {"restart-cures", &SimFtUnit::RestartCures},
    {"takes-nothing", &SimFtUnit::TakesNothing},
};

// unit chip <type> | unit open-refusal <status> | unit <flag> on|off |
// unit enable-refusals <n> | unit write-chunk <n> | unit refuse-eeprom [<status>]
bool UnitCommand(LineArgs& args, Step& step) {
  std::string name;
  if (!args.Word(&name, "unit setting")) return false;
  step.phase = Phase::Anytime;
  const std::string shown = "unit " + name;
  if (name == "chip") {
    uint32_t chip = 0;
    std::string word;
    if (!NamedValue(args, kChips, &chip, "chip type", &word)) return false;
    step.run = [chip, shown, word](ScriptRun& r) {
      r.GetBench().World.Unit.ChipType = chip;
      r.Out().Add("bench", shown + " " + word);
      return true;
    };
    return true;
  }
  if (name == "open-refusal") {
    uint32_t status = 0;
    std::string word;
    if (!NamedValue(args, kStatuses, &status, "status", &word)) return false;
    step.run = [status, shown, word](ScriptRun& r) {
      r.GetBench().World.Unit.OpenRefusal = status;
      r.Out().Add("bench", shown + " " + word);
      return true;
    };
    return true;
  }
  if (name == "refuse-eeprom") {
    // The status is optional. Without one both defaults stay: the value for the driver and the
    // word for the transcript, which have to agree.
    uint32_t status = d2xx::FT_EEPROM_WRITE_FAILED;
    std::string word = "FT_EEPROM_WRITE_FAILED";
    if (!args.AtEnd() && !NamedValue(args, kStatuses, &status, "status", &word)) return false;
    step.run = [status, shown, word](ScriptRun& r) {
      // Arranged as a failure of the driver call on Bus, the way driver fail does it, not as a
      // setting of the unit; INT_MAX makes it last for any practical number of calls.
      r.GetBench().World.Bus.FailNext(FtCall::EE_Program, status, INT_MAX);
      r.Out().Add("bench", shown + " " + word);
      return true;
    };
    return true;
  }
  if (name == "enable-refusals" || name == "write-chunk") {
    int32_t n = 0;
    if (!args.Int32(&n, name.c_str())) return false;
    // A negative chunk has to be stopped before the cast to size_t, which would turn -1 into the
    // largest value. enable-refusals goes into the unit as given, negative or not.
    if (name == "write-chunk" && n < 0) return args.Fail("write-chunk is 0 or more");
    step.run = [name, n, shown](ScriptRun& r) {
      SimFtUnit& unit = r.GetBench().World.Unit;
      // name is captured because the two settings share this step and the choice between them is
      // made when it runs.
      if (name == "write-chunk") {
        unit.WriteChunk = static_cast<size_t>(n);
      } else {
        unit.EnableRefusals = n;
      }
      r.Out().Add("bench", shown + " = " + std::to_string(n));
      return true;
    };
    return true;
  }
  for (const UnitFlag& f : kUnitFlags) {
    if (name != f.name) continue;
    bool on = false;
    if (!args.OnOff(&on, f.name)) return false;
    step.run = [f, on, shown](ScriptRun& r) {
      r.GetBench().World.Unit.*f.field = on;
      r.Out().Add("bench", shown + (on ? " on" : " off"));
      return true;
    };
    return true;
  }
  return args.Fail("unknown unit setting \"" + name + "\"");
}

// driver fail <call> <status> [times <n>] [skip <n>] | driver clear-faults
bool DriverCommand(LineArgs& args, Step& step) {
  int what = 0;
  // what receives the word's place in the list: 0 for fail, 1 for clear-faults.
  if (!args.Choice({"fail", "clear-faults"}, &what, "driver setting")) return false;
  step.phase = Phase::Anytime;
  if (what == 1) {
    step.run = [](ScriptRun& r) {
      r.GetBench().World.Bus.ClearFaults();
      r.Out().Add("bench", "driver faults cleared");
      return true;
    };
    return true;
  }
  std::string callName;
  if (!args.Word(&callName, "driver call")) return false;
  FtCall call{};
  if (!CallByName(callName, &call)) return args.Fail("unknown driver call \"" + callName + "\"");
  uint32_t status = 0;
  std::string statusName;
  if (!NamedValue(args, kStatuses, &status, "status", &statusName)) return false;
  int64_t times = 1, skip = 0;
  // times and skip may come in either order, and a repeated one overwrites the earlier value.
  // "skip 2 times 3" lets two calls through and then fails three; with neither option the next
  // call fails, once.
  while (!args.AtEnd()) {
    int option = 0;
    if (!args.Choice({"times", "skip"}, &option, "option")) return false;
    // Both counts are narrowed to int in the step, hence INT_MAX as the limit.
    if (!args.Count(INT_MAX, option == 0 ? &times : &skip, option == 0 ? "times" : "skip"))
      return false;
  }
  step.run = [call, callName, status, statusName, times, skip](ScriptRun& r) {
    r.GetBench().World.Bus.FailNext(call, status, static_cast<int>(times), static_cast<int>(skip));
    r.Out().Add("bench", "driver: " + callName + " answers " + statusName + " " +
                             std::to_string(times) + " time(s) after " + std::to_string(skip) +
                             " good call(s)");
    return true;
  };
  return true;
}

// unplug [after <n> sleeps] | plug
bool UnplugCommand(LineArgs& args, Step& step) {
  // -1 marks a lead pulled out with no count of sleeps; the step passes it on to Unplug and picks
  // the transcript's wording by its sign.
  int64_t sleeps = -1;
  if (!args.AtEnd()) {
    int dummy = 0;
    // A Choice of one word serves to demand that word; its index is not used.
    if (!args.Choice({"after"}, &dummy, "\"after\"")) return false;
    if (!args.Count(1000000, &sleeps, "sleeps")) return false;
    if (!args.Choice({"sleeps"}, &dummy, "\"sleeps\"")) return false;
  }
  step.phase = Phase::Anytime;
  step.run = [sleeps](ScriptRun& r) {
    ScriptBench& b = r.GetBench();
    b.World.Bus.Unplug(b.World.Unit, static_cast<int>(sleeps));
    r.Out().Add("bench", sleeps < 0 ? std::string("the board's USB lead is pulled out")
                                    : "the board's USB lead drops out for " +
                                          std::to_string(sleeps) + " sleeps of the station");
    return true;
  };
  return true;
}

bool PlugCommand(LineArgs&, Step& step) {
  step.phase = Phase::Anytime;
  step.run = [](ScriptRun& r) {
    ScriptBench& b = r.GetBench();
    b.World.Bus.Plug(b.World.Unit);
    r.Out().Add("bench", "the board's USB lead is plugged in");
    return true;
  };
  return true;
}

// lock-serial [<ms>] | unlock-serial
bool LockSerialCommand(LineArgs& args, Step& step) {
  // -1 stands for a hold with no time given and goes to LockSerial as it is.
  int64_t ms = -1;
  if (!args.AtEnd() && !args.Count(86400000, &ms, "milliseconds")) return false;
  step.phase = Phase::Anytime;
  step.run = [ms](ScriptRun& r) {
    std::string error;
    // The file is taken only when the step runs, so a failure is reported as an error of the run,
    // not of the script line.
    if (!r.GetBench().LockSerial(ms, &error)) return r.Error(error);
    r.Out().Add("bench",
                ms < 0 ? std::string("another station holds Serial.csv")
                       : "another station holds Serial.csv for " + std::to_string(ms) + " ms");
    return true;
  };
  return true;
}

bool UnlockSerialCommand(LineArgs&, Step& step) {
  step.phase = Phase::Anytime;
  step.run = [](ScriptRun& r) {
    // An unlock-serial with nothing held is reported as an error, not passed over.
    if (!r.GetBench().UnlockSerial()) return r.Error("Serial.csv was not held");
    r.Out().Add("bench", "the other station lets go of Serial.csv");
    return true;
  };
  return true;
}

}  // namespace

// The handlers above are local to this file, so this table is how the rest of the program reaches
// them. A new command needs its entry here, under the word that scripts use.
void AddBenchCommands(CommandTable& table) {
  table["board"] = BoardCommand;
  table["fault"] = FaultCommand;
  table["unit"] = UnitCommand;
  table["driver"] = DriverCommand;
  table["unplug"] = UnplugCommand;
  table["plug"] = PlugCommand;
  table["lock-serial"] = LockSerialCommand;
  table["unlock-serial"] = UnlockSerialCommand;
}
