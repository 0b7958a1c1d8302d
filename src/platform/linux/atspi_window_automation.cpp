#include "platform/linux/atspi_window_automation.h"

#include <atspi/atspi.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "platform/linux/x11_window_closer.h"
#include "platform/unresponsive_peers.h"

namespace {
using SteadyClock = std::chrono::steady_clock;

constexpr int kMaxDepth = 16;         // of a window's control tree
constexpr int kMaxNodes = 4000;       // visited in one enumeration
constexpr int kMaxDrainRounds = 200;  // queued bus messages handled per call

// The one connection to the accessibility bus of this process. AT-SPI
// keeps process-wide state, so it is set up once and kept.
struct AtspiSession {
  bool ready = false;
  GMainContext* context = nullptr;
  AtspiAccessible* desktop = nullptr;

  static AtspiSession& Get() {
    static AtspiSession* session = new AtspiSession();  // lives as long as the process
    return *session;
  }

 private:
  AtspiSession() {
    // atspi_init fails softly without a bus; every later call would abort.
    int rc = atspi_init();
    if (rc != 0 && rc != 1) return;
    atspi_set_timeout(AtspiWindowAutomation::kCallTimeoutMs, 0);
    // Its own main context, handled only inside our calls: the bus messages
    // it queues never run inside the station's event loop, and nothing of
    // the station runs inside a call that waits for another program.
    context = g_main_context_new();
    atspi_set_main_context(context);
    desktop = atspi_get_desktop(0);
    if (!desktop) return;
    // Ask every time: a cache kept up by events would need a running loop.
    atspi_accessible_set_cache_mask(desktop, ATSPI_CACHE_NONE);
    ready = true;
  }
};

const char* BusOf(AtspiAccessible* a) {
  AtspiObject* o = ATSPI_OBJECT(a);
  return (o->app && o->app->bus_name) ? o->app->bus_name : "";
}
const char* PathOf(AtspiAccessible* a) {
  const char* p = ATSPI_OBJECT(a)->path;
  return p ? p : "";
}

bool IsPressAction(const char* name) {
  return name && (g_ascii_strcasecmp(name, "press") == 0 || g_ascii_strcasecmp(name, "click") == 0);
}
}  // namespace

struct AtspiWindowAutomation::Impl {
  struct Entry {
    AtspiAccessible* accessible = nullptr;  // our reference
    std::string bus;
  };

  AtspiSession& session = AtspiSession::Get();
  std::map<WindowHandle, Entry> entries;
  std::map<std::string, WindowHandle> handleOf;  // bus "\n" path -> handle
  WindowHandle next = 1;
  UnresponsivePeers<std::string> hung{std::chrono::milliseconds(kHoldOffMs)};
  std::map<std::string, unsigned> pidOfBus;
  X11WindowCloser closer;

  ~Impl() {
    for (auto& [h, e] : entries) g_object_unref(e.accessible);
  }

  // Hands queued bus messages to AT-SPI (names appearing and going).
  void Drain() {
    for (int i = 0; i < kMaxDrainRounds && g_main_context_iteration(session.context, FALSE); ++i) {
    }
  }

  // One call to the program on bus. A failure that took most of the time
  // limit means the program did not answer: it is left alone for a while.
  template <typename Fn>
  bool Call(const std::string& bus, Fn&& fn) {
    if (hung.Skip(bus)) return false;
    auto start = SteadyClock::now();
    GError* error = nullptr;
    bool ok = fn(&error);
    if (error) {
      ok = false;
      g_error_free(error);
    }
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    if (!ok && took.count() >= kCallTimeoutMs / 2) hung.Mark(bus);
    return ok;
  }

  int ChildCount(AtspiAccessible* a, const std::string& bus) {
    int n = 0;
    if (!Call(bus, [&](GError** e) {
          n = atspi_accessible_get_child_count(a, e);
          return n >= 0;
        })) {
      return 0;
    }
    return n;
  }

  // A new reference, or null.
  AtspiAccessible* Child(AtspiAccessible* a, const std::string& bus, int i) {
    AtspiAccessible* child = nullptr;
    Call(bus, [&](GError** e) {
      child = atspi_accessible_get_child_at_index(a, i, e);
      return child != nullptr;
    });
    return child;
  }

  // The same handle for the same object every time it is seen.
  WindowHandle HandleFor(AtspiAccessible* a) {
    const std::string bus = BusOf(a);
    const std::string key = bus + "\n" + PathOf(a);
    auto it = handleOf.find(key);
    if (it != handleOf.end()) return it->second;
    WindowHandle h = next++;
    entries[h] = Entry{static_cast<AtspiAccessible*>(g_object_ref(a)), bus};
    handleOf[key] = h;
    return h;
  }

  const Entry* Find(WindowHandle h) const {
    auto it = entries.find(h);
    return it == entries.end() ? nullptr : &it->second;
  }

  // Objects of programs no longer on the bus are forgotten.
  void Forget(const std::set<std::string>& liveBuses) {
    for (auto it = pidOfBus.begin(); it != pidOfBus.end();) {
      it = liveBuses.count(it->first) ? std::next(it) : pidOfBus.erase(it);
    }
    for (auto it = handleOf.begin(); it != handleOf.end();) {
      auto entry = entries.find(it->second);
      if (entry != entries.end() && liveBuses.count(entry->second.bus) == 0) {
        g_object_unref(entry->second.accessible);
        entries.erase(entry);
        it = handleOf.erase(it);
      } else {
        ++it;
      }
    }
  }

  unsigned PidOf(AtspiAccessible* a, const std::string& bus) {
    auto it = pidOfBus.find(bus);
    if (it != pidOfBus.end()) return it->second;
    GError* error = nullptr;
    unsigned pid = atspi_accessible_get_process_id(a, &error);  // asks the bus itself
    if (error) {
      g_error_free(error);
      return 0;
    }
    pidOfBus[bus] = pid;
    return pid;
  }

  std::string Name(const Entry& e) {
    std::string text;
    Call(e.bus, [&](GError** err) {
      gchar* name = atspi_accessible_get_name(e.accessible, err);
      if (!name) return false;
      text = name;
      g_free(name);
      return true;
    });
    return text;
  }
};

AtspiWindowAutomation::AtspiWindowAutomation() : impl_(std::make_unique<Impl>()) {}
AtspiWindowAutomation::~AtspiWindowAutomation() = default;

bool AtspiWindowAutomation::Available() const { return impl_->session.ready; }

void AtspiWindowAutomation::EnumTopLevel(const Visitor& visit) {
  starter_.Reap();
  Impl& m = *impl_;
  if (!m.session.ready) return;
  m.Drain();
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kOperationBudgetMs);
  AtspiAccessible* desktop = m.session.desktop;
  const std::string registry = BusOf(desktop);
  const int apps = m.ChildCount(desktop, registry);
  std::set<std::string> live;
  bool complete = true;
  const pid_t self = ::getpid();
  for (int i = 0; i < apps; ++i) {
    AtspiAccessible* app = m.Child(desktop, registry, i);
    if (!app) {
      complete = false;
      continue;
    }
    const std::string bus = BusOf(app);
    live.insert(bus);
    bool stop = false;
    // Our own windows are not searched: a call to ourselves could only be
    // answered once this one has returned.
    if (m.PidOf(app, bus) != static_cast<unsigned>(self) && SteadyClock::now() < deadline) {
      const int windows = m.ChildCount(app, bus);
      for (int j = 0; j < windows && !stop; ++j) {
        if (SteadyClock::now() >= deadline) break;
        AtspiAccessible* window = m.Child(app, bus, j);
        if (!window) continue;
        WindowHandle h = m.HandleFor(window);
        g_object_unref(window);
        stop = !visit(h);
      }
    }
    g_object_unref(app);
    if (stop) {
      complete = false;
      break;
    }
  }
  if (complete && apps >= 0) m.Forget(live);
}

void AtspiWindowAutomation::EnumDescendants(WindowHandle parent, const Visitor& visit) {
  Impl& m = *impl_;
  if (!m.session.ready) return;
  const Impl::Entry* root = m.Find(parent);
  if (!root) return;
  m.Drain();
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kOperationBudgetMs);
  const std::string bus = root->bus;
  int visited = 0;
  // Depth first, each child before its own children, as windows list
  // their descendants.
  struct Level {
    AtspiAccessible* node;
    int count;
    int index;
  };
  std::vector<Level> stack;
  AtspiAccessible* first = static_cast<AtspiAccessible*>(g_object_ref(root->accessible));
  stack.push_back({first, m.ChildCount(first, bus), 0});
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.index >= top.count || visited >= kMaxNodes || SteadyClock::now() >= deadline) {
      g_object_unref(top.node);
      stack.pop_back();
      if (visited >= kMaxNodes || SteadyClock::now() >= deadline) {
        for (Level& l : stack) g_object_unref(l.node);
        return;
      }
      continue;
    }
    AtspiAccessible* child = m.Child(top.node, bus, top.index++);
    if (!child) continue;
    ++visited;
    if (!visit(m.HandleFor(child))) {
      g_object_unref(child);
      for (Level& l : stack) g_object_unref(l.node);
      return;
    }
    if (static_cast<int>(stack.size()) < kMaxDepth) {
      stack.push_back({child, m.ChildCount(child, bus), 0});
    } else {
      g_object_unref(child);
    }
  }
}

std::string AtspiWindowAutomation::GetText(WindowHandle window, int maxChars) {
  Impl& m = *impl_;
  const Impl::Entry* e = m.Find(window);
  if (!e || maxChars <= 0) return {};
  std::string text = m.Name(*e);
  if (text.size() > static_cast<size_t>(maxChars)) text.resize(static_cast<size_t>(maxChars));
  return text;
}

void AtspiWindowAutomation::Click(WindowHandle button) {
  Impl& m = *impl_;
  const Impl::Entry* e = m.Find(button);
  if (!e) return;
  AtspiAction* action = nullptr;
  if (!m.Call(e->bus, [&](GError**) {
        action = atspi_accessible_get_action_iface(e->accessible);
        return action != nullptr;
      })) {
    return;
  }
  int count = 0;
  m.Call(e->bus, [&](GError** err) {
    count = atspi_action_get_n_actions(action, err);
    return count >= 0;
  });
  for (int i = 0; i < count; ++i) {
    bool press = false;
    m.Call(e->bus, [&](GError** err) {
      gchar* name = atspi_action_get_action_name(action, i, err);
      press = IsPressAction(name);
      g_free(name);
      return name != nullptr;
    });
    if (press) {
      m.Call(e->bus, [&](GError** err) { return atspi_action_do_action(action, i, err) != FALSE; });
      break;
    }
  }
  g_object_unref(action);
}

void AtspiWindowAutomation::Close(WindowHandle topLevel) {
  Impl& m = *impl_;
  const Impl::Entry* e = m.Find(topLevel);
  if (!e) return;
  const std::string title = m.Name(*e);
  if (title.empty()) return;
  m.closer.CloseByTitle(title, m.PidOf(e->accessible, e->bus));
}

bool AtspiWindowAutomation::StartProgram(const std::string& path) { return starter_.Start(path); }
