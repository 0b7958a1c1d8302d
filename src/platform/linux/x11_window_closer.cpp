/*
 * Finds windows by title and posts each a close request over an X connection that is opened on
 * first use and kept until destruction. CloseByTitle lets Collect walk the window tree down from
 * the root, comparing titles and process ids, then sends the messages to the windows gathered. X
 * errors are ignored from the start of the walk until the final sync.
 */
#include "platform/linux/x11_window_closer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace {
// Windows may vanish between listing and reading them; such errors are
// expected and must not end the station (Xlib's default handler exits).
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// A reparenting window manager puts the program's window inside its own
// frame, so the program's window may sit a level or two below the root.
constexpr int kMaxDepth = 3;

std::string PropertyText(Display* d, Window w, Atom property, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  // The length counts 32-bit units, so up to 16384 bytes of text are fetched and a longer title is
  // cut.
  if (XGetWindowProperty(d, w, property, 0, 4096, False, type, &actualType, &format, &items, &after,
                         &data) == Success &&
      data && actualType == type && format == 8) {
    text.assign(reinterpret_cast<char*>(data), items);
  }
  if (data) XFree(data);
  return text;
}

unsigned WindowPid(Display* d, Window w) {
  Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  Atom actualType = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned pid = 0;
  if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &actualType, &format, &items,
                         &after, &data) == Success &&
      data && actualType == XA_CARDINAL && format == 32 && items == 1) {
    // Xlib hands over format 32 items as unsigned longs, even where a long has 64 bits, so the
    // data must be read at that width.
    pid = static_cast<unsigned>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

std::string WindowTitle(Display* d, Window w) {
  std::string title = PropertyText(d, w, XInternAtom(d, "_NET_WM_NAME", False),
                                   XInternAtom(d, "UTF8_STRING", False));
  // Programs that do not set the UTF-8 name may still have the older WM_NAME.
  if (title.empty()) title = PropertyText(d, w, XA_WM_NAME, XA_STRING);
  return title;
}

void Collect(Display* d, Window w, int depth, const std::string& title, unsigned pid,
             std::vector<Window>& found) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  std::vector<Window> list(children, children + count);
  if (children) XFree(children);
  for (Window child : list) {
    if (WindowTitle(d, child) == title) {
      unsigned owner = WindowPid(d, child);
      // A window that states no process id is accepted on its title alone.
      if (pid == 0 || owner == 0 || owner == pid) found.push_back(child);
      // Below a window with the right title the search stops, whether or not its process matched.
      continue;
    }
    // The root is searched at depth 0, so with a limit of 3 windows up to three levels below it
    // are compared.
    if (depth + 1 < kMaxDepth) Collect(d, child, depth + 1, title, pid, found);
  }
}
}  // namespace

X11WindowCloser::~X11WindowCloser() {
  if (display_) XCloseDisplay(display_);
}

Display* X11WindowCloser::Connection() {
  if (!tried_) {
    // Set before the attempt, so a display that cannot be opened is tried only once.
    tried_ = true;
    display_ = XOpenDisplay(nullptr);
  }
  return display_;
}

int X11WindowCloser::CloseByTitle(const std::string& title, unsigned pid) {
  Display* d = Connection();
  if (!d || title.empty()) return 0;
  auto previous = XSetErrorHandler(IgnoreXError);
  std::vector<Window> found;
  Collect(d, DefaultRootWindow(d), 0, title, pid, found);
  Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
  for (Window w : found) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &event);
  }
  XSync(d, False);  // errors of this round arrive while our handler is set
  // The handler is global to the process, so the previous one must be put back.
  XSetErrorHandler(previous);
  return static_cast<int>(found.size());
}
