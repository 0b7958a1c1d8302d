// A list of callbacks that several parts of the station listen on, each
// through a registration it owns: dropping the Subscription (or letting it
// go out of scope) takes the callback off the list, so no listener can
// overwrite another's slot or be called after it is gone.
//
// Listeners are called in the order they were added, on the thread that
// calls Notify. Adding and removing are safe from any thread and during a
// call of Notify: a listener removed meanwhile is not called any more, one
// added meanwhile is called from the next Notify on. A Subscription may
// outlive its list; it then does nothing.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// An owned registration on a ListenerList; move-only.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~Subscription() { Reset(); }
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  // Takes the callback off its list now.
  void Reset() {
    if (cancel_) std::exchange(cancel_, nullptr)();
  }
  explicit operator bool() const { return static_cast<bool>(cancel_); }

 private:
  std::function<void()> cancel_;
};

template <typename... Args>
class ListenerList {
 public:
  using Callback = std::function<void(Args...)>;

  ListenerList() = default;
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  // Keep the result: the callback stays on the list as long as it lives.
  [[nodiscard]] Subscription Add(Callback callback) {
    auto entry = std::make_shared<Entry>(Entry{std::move(callback), true});
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->entries.push_back(entry);
    }
    std::weak_ptr<Shared> list = shared_;
    return Subscription([list, entry] {
      std::shared_ptr<Shared> shared = list.lock();
      if (!shared) return;
      std::lock_guard<std::mutex> lock(shared->mutex);
      entry->active = false;
      auto& all = shared->entries;
      for (auto it = all.begin(); it != all.end(); ++it) {
        if (*it == entry) {
          all.erase(it);
          break;
        }
      }
    });
  }

  // Calls every listener with args, in the order they were added.
  void Notify(Args... args) const {
    std::vector<std::shared_ptr<Entry>> now;
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      now = shared_->entries;
    }
    for (const auto& entry : now) {
      if (IsActive(*entry)) entry->callback(args...);
    }
  }

  bool Empty() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->entries.empty();
  }

 private:
  struct Entry {
    Callback callback;
    bool active;
  };
  struct Shared {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
  };

  bool IsActive(const Entry& entry) const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return entry.active;
  }

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};
