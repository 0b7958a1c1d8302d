/*
 * Opens a D2XX driver library at run time and forwards the driver interface's calls to it. Load
 * looks up each entry of D2XX_FUNCTIONS by name and fills a Calls table; only a complete table
 * reaches the constructor, so the forwarding methods call through it without a null check. The
 * object owns the library handle and releases it in its destructor, after which the table's
 * pointers must not be used.
 */
#include "platform/d2xx_loader/d2xx_library.h"

#include <cstring>
#include <utility>

#include "platform/utf8.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

#ifdef _WIN32
std::string LastErrorText() {
  // Read before anything else, since a later system call may overwrite the thread's error code.
  const DWORD code = GetLastError();
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // System messages end in a line break, which would split the text Load builds around this one.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.pop_back();
  }
  // A code without system text gives length 0 and so a bare number, such as "error 126".
  return message.empty() ? "error " + std::to_string(code) : message;
}

void* OpenLibrary(const std::string& path, std::string* error) {
  HMODULE module = LoadLibraryW(WideFromUtf8(path).c_str());
  if (module == nullptr) *error = LastErrorText();
  return reinterpret_cast<void*>(module);
}

void* Symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
#else
void* OpenLibrary(const std::string& path, std::string* error) {
  // RTLD_NOW makes unresolved functions fail here rather than at a first call; RTLD_LOCAL keeps
  // the library's symbols from serving libraries loaded later.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* text = dlerror();
    *error = text != nullptr ? text : "unknown error";
  }
  return library;
}

void* Symbol(void* library, const char* name) { return dlsym(library, name); }

void CloseLibrary(void* library) { dlclose(library); }
#endif

// Function pointers and object pointers share a representation on every
// system the station builds for; the loaders hand out the latter.
template <typename Function>
Function AsFunction(void* symbol) {
  Function function;
  static_assert(sizeof function == sizeof symbol);
  // Copies the pointer's bytes, because C++ does not promise a cast from object pointer to
  // function pointer; the assertion stops the build if the sizes differ.
  std::memcpy(&function, &symbol, sizeof function);
  return function;
}

}  // namespace

const char* D2xxLibrary::DefaultPath() {
#ifdef _WIN32
  return "ftd2xx.dll";
#else
  return "libftd2xx.so";
#endif
}

std::unique_ptr<D2xxLibrary> D2xxLibrary::Load(const std::string& path, std::string* why) {
  std::string error;
  void* library = OpenLibrary(path, &error);
  if (library == nullptr) {
    if (why != nullptr) *why = "D2XX library " + path + " not loaded: " + error;
    return nullptr;
  }
  Calls calls;
// Expands to one lookup per listed call. The first missing name closes the library and returns, so
// *why names that call alone.
#define D2XX_RESOLVE(name, params, args)                                 \
  if (void* symbol = Symbol(library, #name)) {                           \
    calls.name = AsFunction<d2xx_fn::name>(symbol);                      \
  } else {                                                               \
    if (why != nullptr) *why = "D2XX library " + path + " lacks " #name; \
    CloseLibrary(library);                                               \
    return nullptr;                                                      \
  }
  D2XX_FUNCTIONS(D2XX_RESOLVE)
#undef D2XX_RESOLVE
  if (why != nullptr) why->clear();
  return std::unique_ptr<D2xxLibrary>(new D2xxLibrary(library, path, calls));
}

D2xxLibrary::D2xxLibrary(void* library, std::string path, const Calls& calls)
    : library_(library), path_(std::move(path)), calls_(calls) {}

D2xxLibrary::~D2xxLibrary() { CloseLibrary(library_); }

#define D2XX_FORWARD(name, params, args) \
  D2xxLibrary::FT_STATUS D2xxLibrary::name params { return calls_.name args; }
D2XX_FUNCTIONS(D2XX_FORWARD)
#undef D2XX_FORWARD
