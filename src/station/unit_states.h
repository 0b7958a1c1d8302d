// Each stage unit's own state for one board run, kept by the run
// (BoardRunState::Units) without the station knowing its type: a unit asks
// for its state type and gets it, made the first time the run asks, so each
// unit starts afresh with each run by construction and its state type lives
// with the unit.
#pragma once

#include <memory>
#include <utility>
#include <vector>

class UnitStates {
 public:
  template <class T>
  T& Of() {
    for (const auto& slot : slots_) {
      if (slot->Key == KeyOf<T>()) return static_cast<Slot<T>&>(*slot).Value;
    }
    auto slot = std::make_unique<Slot<T>>();
    T& value = slot->Value;
    slots_.push_back(std::move(slot));
    return value;
  }

 private:
  struct SlotBase {
    explicit SlotBase(const void* key) : Key(key) {}
    virtual ~SlotBase() = default;
    const void* Key;
  };
  template <class T>
  struct Slot final : SlotBase {
    Slot() : SlotBase(KeyOf<T>()) {}
    T Value{};
  };
  // One address per state type, the same in every file.
  template <class T>
  static const void* KeyOf() {
    static const char key = 0;
    return &key;
  }

  std::vector<std::unique_ptr<SlotBase>> slots_;
};
