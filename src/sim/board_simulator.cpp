/*
 * Plays the board's end of the link: host bytes are gathered into six-byte frames, OnFrame acts on
 * each, and Reply builds the answer that Emit sends at once or queues. Queued answers leave
 * through Release, which compares their due marks with Polls and NowMs, so they move on when the
 * host polls or Advance is called. SendFrame and SendBytes go straight to the unit, past both the
 * queue and the fault settings.
 */
#include "sim/board_simulator.h"

#include "link/codes.h"

namespace {
// Low byte first throughout: code 0xE009 with value 1 becomes 09 E0 01 00 00 00.
void AppendFrame(std::vector<uint8_t>& out, uint16_t code, uint32_t value) {
  out.push_back(static_cast<uint8_t>(code));
  out.push_back(static_cast<uint8_t>(code >> 8));
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
}  // namespace

BoardSimulator::BoardSimulator(SimFtUnit& unit) : unit_(unit) { unit_.AttachPeer(this); }

// Detaching calls into the unit, so the unit must outlive this object.
BoardSimulator::~BoardSimulator() { unit_.AttachPeer(nullptr); }

// The board follows the same idle-byte rule as the station.
void BoardSimulator::ReceiveFromHost(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Only a 0xFF ahead of a frame is idle; within one it is data. A frame's first byte, the low
    // byte of its code, therefore cannot be 0xFF. A partial frame waits in frame_ for the next
    // call.
    if (count_ == 0 && bytes[i] == 0xFF) continue;
    frame_[count_++] = bytes[i];
    if (count_ == 6) {
      count_ = 0;
      const uint16_t code = static_cast<uint16_t>(frame_[0] | frame_[1] << 8);
      const uint32_t value =
          static_cast<uint32_t>(frame_[2]) | static_cast<uint32_t>(frame_[3]) << 8 |
          static_cast<uint32_t>(frame_[4]) << 16 | static_cast<uint32_t>(frame_[5]) << 24;
      OnFrame(code, value);
    }
  }
}

void BoardSimulator::OnFrame(uint16_t code, uint32_t value) {
  ++FramesReceived;
  if (RecordFrames) {
    Received.push_back({code, value});
    if (Received.size() > kReceivedKept) Received.pop_front();
  }
  namespace lc = link_code;
  switch (code) {
    case lc::Enquiry:
      switch (value) {
        case lc::Application:
          Reply(lc::ReplyCode(value), Values.Application);
          return;
        case lc::CodeVersion:
          Reply(lc::ReplyCode(value), Values.CodeVersion);
          return;
        case lc::CardSelfTest:
          Reply(lc::ReplyCode(value), Values.SelfTest);
          return;
        case lc::SerialNumber:
          Reply(lc::ReplyCode(value), Values.SerialNumber);
          return;
        case lc::AcceptorCount:
          Reply(lc::ReplyCode(value), Values.AcceptorCount);
          return;
        case lc::DispenserCount:
          Reply(lc::ReplyCode(value), Values.DispenserCount);
          return;
        case lc::MeterStatus:
          Reply(lc::ReplyCode(value), Values.MeterStatus);
          return;
        case lc::Checksum:
          Reply(lc::ReplyCode(value), Values.Checksum);
          return;
        case lc::Switches:
          Reply(lc::ReplyCode(value), Values.Switches);
          return;
        case lc::SelfTestPassed:
          ++SelfTestPassedRequests;
          green_led_ = true;
          return;
        case lc::StartPeripherals:
          ++StartRequests;
          green_led_ = false;
          return;
        default:
          ++UnknownReceived;
          return;
      }
    case lc::SetSerial:
      // Nothing is sent back; the host learns of the new number through its next SerialNumber
      // enquiry.
      Values.SerialNumber = static_cast<int32_t>(value);
      ++SerialWrites;
      return;
    case lc::LinkCheck:
    case lc::LinkCheckLast: {
      // k counts from 0, so the default EchoFaultAt of -1 matches no check.
      const int k = LinkChecksReceived++;
      const EchoFault fault = k == Faults.EchoFaultAt ? Faults.Echo : EchoFault::None;
      if (fault == EchoFault::Missing) return;
      // The wrong echo differs from the right one in bit 8 alone: value 0 gives 0xFFFFFEFF instead
      // of 0xFFFFFFFF.
      const uint32_t echo = fault == EchoFault::Wrong ? ~(value ^ 0x100u) : ~value;
      Reply(code, echo);
      ++EchoesSent;
      if (fault == EchoFault::Duplicated) {
        Reply(code, echo);
        ++EchoesSent;
      }
      return;
    }
    default:
      ++UnknownReceived;
      return;
  }
}

void BoardSimulator::Reply(uint16_t code, uint32_t value) {
  if (Faults.Silent) return;
  std::vector<uint8_t> out;
  // RepliesSent has not been raised yet, so it is this reply's number from 0.
  if (RepliesSent == Faults.GarbageAtReply)
    for (int i = 0; i < Faults.GarbageBytes; ++i) out.push_back(static_cast<uint8_t>(0x55 + i));
  out.insert(out.end(), static_cast<size_t>(IdleBytesBetweenFrames), 0xFF);
  AppendFrame(out, code, value);
  ++RepliesSent;
  // Here the count includes this reply: a setting of 3 acts after the third, sixth and ninth. The
  // extra frame shares the reply's delay and is not counted itself.
  if (Faults.UnknownFrameEvery > 0 && RepliesSent % Faults.UnknownFrameEvery == 0) {
    out.insert(out.end(), static_cast<size_t>(IdleBytesBetweenFrames), 0xFF);
    AppendFrame(out, Faults.UnknownCode, 0);
  }
  Emit(std::move(out));
}

void BoardSimulator::SendFrame(uint16_t code, uint32_t value) {
  std::vector<uint8_t> out(static_cast<size_t>(IdleBytesBetweenFrames), 0xFF);
  AppendFrame(out, code, value);
  unit_.SendToHost(out.data(), out.size());
}

void BoardSimulator::SendBytes(const std::vector<uint8_t>& bytes) {
  unit_.SendToHost(bytes.data(), bytes.size());
}

// Answers keep their order: a later answer never overtakes an earlier one.
void BoardSimulator::Emit(std::vector<uint8_t> bytes) {
  // The queue must be empty too, since answers may still be waiting from before the delays were
  // set back to 0.
  if (Faults.ReplyDelayPolls <= 0 && Faults.ReplyDelayMs <= 0 && pending_.empty()) {
    unit_.SendToHost(bytes.data(), bytes.size());
    return;
  }
  pending_.push_back(
      {std::move(bytes), Polls + Faults.ReplyDelayPolls, NowMs + Faults.ReplyDelayMs});
  Release();
}

void BoardSimulator::Release() {
  // Both marks must be reached, and only the front is tested, so an undelayed answer waits behind
  // a delayed one. With a delay of 2 polls, an answer made at poll 5 leaves at poll 7.
  while (!pending_.empty() && pending_.front().duePoll <= Polls &&
         pending_.front().dueMs <= NowMs) {
    unit_.SendToHost(pending_.front().bytes.data(), pending_.front().bytes.size());
    pending_.pop_front();
  }
}

void BoardSimulator::HostPolled() {
  ++Polls;
  Release();
}

void BoardSimulator::Advance(int ms) {
  NowMs += ms;
  Release();
}

size_t BoardSimulator::PendingBytes() const {
  size_t n = 0;
  for (const auto& p : pending_) n += p.bytes.size();
  return n;
}
