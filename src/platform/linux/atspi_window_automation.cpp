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
  // How a call to another program went.
  enum class Answer { Yes, None, Failed };  // None: no answer in time

  struct Entry {
    AtspiAccessible* accessible = nullptr;  // our reference
    std::string bus;
    std::string lastText;  // as last answered
  };
  struct Program {
    unsigned pid = 0;
    bool pidKnown = false;
    std::vector<WindowHandle> windows;  // top-level, as last answered
  };

  AtspiSession& session = AtspiSession::Get();
  std::map<WindowHandle, Entry> entries;
  std::map<std::string, WindowHandle> handleOf;  // bus "\n" path -> handle
  std::map<std::string, Program> programs;       // by bus name
  WindowHandle next = 1;
  UnresponsivePeers<std::string> hung{std::chrono::milliseconds(kHoldOffMs)};
  X11WindowCloser closer;

  ~Impl() {
    for (auto& [h, e] : entries) g_object_unref(e.accessible);
  }

  // Hands queued bus messages to AT-SPI (names appearing and going).
  void Drain() {
    for (int i = 0; i < kMaxDrainRounds && g_main_context_iteration(session.context, FALSE); ++i) {
    }
  }

  // One call to the program on bus. A call that took most of the time limit
  // counts as unanswered (AT-SPI then hands back empty values without an
  // error), and the program is left alone for a while.
  template <typename Fn>
  Answer Call(const std::string& bus, Fn&& fn) {
    if (hung.Skip(bus)) return Answer::None;
    auto start = SteadyClock::now();
    GError* error = nullptr;
    bool ok = fn(&error);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start);
    if (error) {
      ok = false;
      g_error_free(error);
    }
    if (took.count() >= kCallTimeoutMs / 2) {
      hung.Mark(bus);
      return Answer::None;
    }
    return ok ? Answer::Yes : Answer::Failed;
  }

  Answer ChildCount(AtspiAccessible* a, const std::string& bus, int* count) {
    *count = 0;
    return Call(bus, [&](GError** e) {
      *count = atspi_accessible_get_child_count(a, e);
      if (*count >= 0) return true;
      *count = 0;
      return false;
    });
  }

  // *child: a new reference, or null.
  Answer Child(AtspiAccessible* a, const std::string& bus, int i, AtspiAccessible** child) {
    *child = nullptr;
    Answer answer = Call(bus, [&](GError** e) {
      *child = atspi_accessible_get_child_at_index(a, i, e);
      return *child != nullptr;
    });
    if (answer != Answer::Yes && *child) {
      g_object_unref(*child);
      *child = nullptr;
    }
    return answer;
  }

  // The same handle for the same object every time it is seen.
  WindowHandle HandleFor(AtspiAccessible* a) {
    const std::string bus = BusOf(a);
    const std::string key = bus + "\n" + PathOf(a);
    auto it = handleOf.find(key);
    if (it != handleOf.end()) return it->second;
    WindowHandle h = next++;
    entries[h] = Entry{static_cast<AtspiAccessible*>(g_object_ref(a)), bus, {}};
    handleOf[key] = h;
    return h;
  }

  Entry* Find(WindowHandle h) {
    auto it = entries.find(h);
    return it == entries.end() ? nullptr : &it->second;
  }

  // The program's top-level windows; those it last answered with while it
  // does not answer.
  std::vector<WindowHandle> TopLevelsOf(AtspiAccessible* app, const std::string& bus) {
    Program& program = programs[bus];
    int count = 0;
    Answer answer = ChildCount(app, bus, &count);
    if (answer == Answer::None) return program.windows;
    std::vector<WindowHandle> windows;
    for (int i = 0; i < count; ++i) {
      AtspiAccessible* window = nullptr;
      Answer a = Child(app, bus, i, &window);
      if (a == Answer::None) return program.windows;
      if (!window) continue;
      windows.push_back(HandleFor(window));
      g_object_unref(window);
    }
    program.windows = windows;
    return windows;
  }

  // Objects of programs no longer on the bus are forgotten.
  void Forget(const std::set<std::string>& liveBuses) {
    for (auto it = programs.begin(); it != programs.end();) {
      it = liveBuses.count(it->first) ? std::next(it) : programs.erase(it);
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
    Program& program = programs[bus];
    if (program.pidKnown) return program.pid;
    GError* error = nullptr;
    unsigned pid = atspi_accessible_get_process_id(a, &error);  // asks the bus itself
    if (error) {
      g_error_free(error);
      return 0;
    }
    program.pid = pid;
    program.pidKnown = true;
    return pid;
  }

  // The accessible name; the last one answered while the program does not
  // answer; empty when the object is gone.
  std::string Name(Entry& e) {
    std::string text;
    Answer answer = Call(e.bus, [&](GError** err) {
      gchar* name = atspi_accessible_get_name(e.accessible, err);
      if (name) text = name;
      g_free(name);
      return name != nullptr;
    });
    if (answer == Answer::None) return e.lastText;
    if (answer == Answer::Failed) return {};
    e.lastText = text;
    return text;
  }
};

AtspiWindowAutomation::AtspiWindowAutomation() : impl_(std::make_unique<Impl>()) {}
AtspiWindowAutomation::~AtspiWindowAutomation() = default;

bool AtspiWindowAutomation::Available() const { return impl_->session.ready; }

void AtspiWindowAutomation::EnumTopLevel(const Visitor& visit) {
  Impl& m = *impl_;
  if (!m.session.ready) return;
  m.Drain();
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kOperationBudgetMs);
  AtspiAccessible* desktop = m.session.desktop;
  const std::string registry = BusOf(desktop);
  int apps = 0;
  if (m.ChildCount(desktop, registry, &apps) != Impl::Answer::Yes) return;
  std::set<std::string> live;
  bool complete = true;
  const unsigned self = static_cast<unsigned>(::getpid());
  for (int i = 0; i < apps && SteadyClock::now() < deadline; ++i) {
    AtspiAccessible* app = nullptr;
    if (m.Child(desktop, registry, i, &app) != Impl::Answer::Yes || !app) {
      complete = false;
      continue;
    }
    const std::string bus = BusOf(app);
    live.insert(bus);
    // Our own windows are not searched: a call to ourselves could only be
    // answered once this one has returned.
    std::vector<WindowHandle> windows;
    if (m.PidOf(app, bus) != self) windows = m.TopLevelsOf(app, bus);
    g_object_unref(app);
    for (WindowHandle h : windows) {
      if (!visit(h)) return;
    }
  }
  if (complete && SteadyClock::now() < deadline) m.Forget(live);
}

void AtspiWindowAutomation::EnumDescendants(WindowHandle parent, const Visitor& visit) {
  Impl& m = *impl_;
  if (!m.session.ready) return;
  const Impl::Entry* root = m.Find(parent);
  if (!root) return;
  m.Drain();
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kOperationBudgetMs);
  const std::string bus = root->bus;
  // Depth first, each child before its own children, as windows list
  // their descendants. Stops at the first call the program does not answer.
  struct Level {
    AtspiAccessible* node;
    int count;
    int index;
  };
  std::vector<Level> stack;
  auto release = [&] {
    for (Level& l : stack) g_object_unref(l.node);
    stack.clear();
  };
  auto push = [&](AtspiAccessible* node) {
    int count = 0;
    if (m.ChildCount(node, bus, &count) == Impl::Answer::None) {
      g_object_unref(node);
      return false;
    }
    stack.push_back({node, count, 0});
    return true;
  };
  if (!push(static_cast<AtspiAccessible*>(g_object_ref(root->accessible)))) return;
  int visited = 0;
  while (!stack.empty()) {
    if (visited >= kMaxNodes || SteadyClock::now() >= deadline) break;
    Level& top = stack.back();
    if (top.index >= top.count) {
      g_object_unref(top.node);
      stack.pop_back();
      continue;
    }
    AtspiAccessible* child = nullptr;
    Impl::Answer answer = m.Child(top.node, bus, top.index++, &child);
    if (answer == Impl::Answer::None) break;
    if (!child) continue;
    ++visited;
    if (!visit(m.HandleFor(child))) {
      g_object_unref(child);
      break;
    }
    if (static_cast<int>(stack.size()) >= kMaxDepth) {
      g_object_unref(child);
    } else if (!push(child)) {
      break;
    }
  }
  release();
}

std::string AtspiWindowAutomation::GetText(WindowHandle window, int maxChars) {
  Impl& m = *impl_;
  Impl::Entry* e = m.Find(window);
  if (!e || maxChars <= 0) return {};
  std::string text = m.Name(*e);
  if (text.size() > static_cast<size_t>(maxChars)) text.resize(static_cast<size_t>(maxChars));
  return text;
}

void AtspiWindowAutomation::Click(WindowHandle button) {
  Impl& m = *impl_;
  const Impl::Entry* e = m.Find(button);
  if (!e) return;
  using Answer = Impl::Answer;
  AtspiAction* action = nullptr;
  Answer answer = m.Call(e->bus, [&](GError**) {
    action = atspi_accessible_get_action_iface(e->accessible);
    return action != nullptr;
  });
  if (answer == Answer::Yes) {
    int count = 0;
    answer = m.Call(e->bus, [&](GError** err) {
      count = atspi_action_get_n_actions(action, err);
      return count >= 0;
    });
    for (int i = 0; answer == Answer::Yes && i < count; ++i) {
      bool press = false;
      answer = m.Call(e->bus, [&](GError** err) {
        gchar* name = atspi_action_get_action_name(action, i, err);
        press = IsPressAction(name);
        g_free(name);
        return name != nullptr;
      });
      if (answer == Answer::Yes && press) {
        m.Call(e->bus,
               [&](GError** err) { return atspi_action_do_action(action, i, err) != FALSE; });
        break;
      }
    }
  }
  if (action) g_object_unref(action);
}

void AtspiWindowAutomation::Close(WindowHandle topLevel) {
  Impl& m = *impl_;
  Impl::Entry* e = m.Find(topLevel);
  if (!e) return;
  const std::string title = m.Name(*e);
  if (title.empty()) return;
  m.closer.CloseByTitle(title, m.PidOf(e->accessible, e->bus));
}

bool AtspiWindowAutomation::StartProgram(const std::string& path) { return starter_.Start(path); }
