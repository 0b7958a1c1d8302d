// Peers (processes, bus names) that have just let a call run into its time
// limit. Calls to them are skipped for a while instead of each waiting the
// full limit again, so a program that stops responding holds up one call
// per hold period at most.
#pragma once

#include <chrono>
#include <map>

template <typename Key>
class UnresponsivePeers {
 public:
  using Clock = std::chrono::steady_clock;

  explicit UnresponsivePeers(std::chrono::milliseconds hold) : hold_(hold) {}

  bool Skip(const Key& peer) {
    auto it = until_.find(peer);
    if (it == until_.end()) return false;
    if (Clock::now() < it->second) return true;
    until_.erase(it);
    return false;
  }

  void Mark(const Key& peer) { until_[peer] = Clock::now() + hold_; }

 private:
  std::chrono::milliseconds hold_;
  std::map<Key, Clock::time_point> until_;
};
