// A board played from a script: it answers enquiries it has an answer
// for, echoes link-check frames complemented and stores the serial number
// it is sent. Tests change the script between ticks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "link/codes.h"
#include "support/recording_port.h"

struct ScriptedBoard {
  // Enquiry number → value of the reply. Enquiries without one go unanswered.
  std::map<uint32_t, int32_t> Answers;
  // Stores a number sent with 0xE009 as its answer to enquiry 103.
  bool StoresSerial = true;
  bool Echoes = true;
  // Replaces the plain echo of a link-check frame when set.
  std::function<void(RecordingPort&, const Frame&)> Echo;

  void Attach(RecordingPort& port) {
    port.OnWrite = [this, &port](const std::vector<Frame>& frames) {
      for (const Frame& f : frames) Answer(port, f);
    };
  }

  void Answer(RecordingPort& port, const Frame& f) {
    if (f.code == link_code::Enquiry) {
      auto a = Answers.find(f.value);
      if (a != Answers.end()) {
        port.Deliver(link_code::ReplyCode(f.value), static_cast<uint32_t>(a->second));
      }
    } else if (f.code == link_code::SetSerial) {
      if (StoresSerial) Answers[link_code::SerialNumber] = static_cast<int32_t>(f.value);
    } else if (f.code == link_code::LinkCheck || f.code == link_code::LinkCheckLast) {
      if (Echo) {
        Echo(port, f);
      } else if (Echoes) {
        port.Deliver(f.code, ~f.value);
      }
    }
  }

  // A healthy full unit: identifies itself, passes its self test, finds
  // its peripherals.
  void Healthy() {
    Answers = {{link_code::SerialNumber, -1},  {link_code::Checksum, 0x1234},
               {link_code::Application, 1},    {link_code::CodeVersion, 0x0301000C},
               {link_code::CardSelfTest, 1},   {link_code::AcceptorCount, 2},
               {link_code::DispenserCount, 1}, {link_code::MeterStatus, 0},
               {link_code::Switches, 0}};
  }
};
