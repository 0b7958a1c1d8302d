// The library the run-time loader has already loaded, opened once more
// (never loaded a second time) to look up the calls the loader does not
// know, on Linux and on Windows.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <string>

// nullptr when the library is not loaded in this process.
inline void* OpenLoadedLibrary(const char* path) {
#ifdef _WIN32
  HMODULE module = nullptr;
  return GetModuleHandleExA(0, path, &module) ? static_cast<void*>(module) : nullptr;
#else
  return dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
#endif
}

inline void* LibrarySymbol(void* library, const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
  return dlsym(library, name);
#endif
}

inline void CloseLoadedLibrary(void* library) {
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(library));
#else
  dlclose(library);
#endif
}

// Why the last of these calls failed.
inline std::string LoadedLibraryError() {
#ifdef _WIN32
  return "system error " + std::to_string(GetLastError());
#else
  const char* why = dlerror();
  return why ? why : "";
#endif
}
