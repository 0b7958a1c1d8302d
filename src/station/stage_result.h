// What one step of a stage unit comes to: wait (called again at the next
// tick), done (the engine moves on to the next row), or failed with the
// reason the board was failed with (the failure report has shown it and the
// engine ends the run).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class StageResult {
 public:
  enum class Kind : uint8_t { Wait, Done, Failed };

  static StageResult Wait() { return StageResult(Kind::Wait, {}); }
  static StageResult Done() { return StageResult(Kind::Done, {}); }
  static StageResult Failed(std::string reason) {
    return StageResult(Kind::Failed, std::move(reason));
  }

  Kind Outcome() const { return kind_; }
  bool IsFailed() const { return kind_ == Kind::Failed; }
  const std::string& Reason() const { return reason_; }
  // Whether the row is over, done or failed.
  explicit operator bool() const { return kind_ != Kind::Wait; }

 private:
  StageResult(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}
  Kind kind_;
  std::string reason_;
};
