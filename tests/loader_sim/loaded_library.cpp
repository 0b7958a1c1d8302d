/*
 * Wraps the dynamic-library calls of Windows and of POSIX systems behind one set of functions.
 * Each successful open adds a reference, which CloseLoadedLibrary gives back.
 */
#include "loaded_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

void* OpenLoadedLibrary(const char* path) {
#ifdef _WIN32
  HMODULE module = nullptr;
  return GetModuleHandleExA(0, path, &module) ? static_cast<void*>(module) : nullptr;
#else
  // RTLD_NOLOAD gives a handle only if the library is already resident, and nullptr otherwise.
  return dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
#endif
}

void* LibrarySymbol(void* library, const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
  return dlsym(library, name);
#endif
}

void CloseLoadedLibrary(void* library) {
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(library));
#else
  dlclose(library);
#endif
}

std::string LoadedLibraryError() {
#ifdef _WIN32
  return "system error " + std::to_string(GetLastError());
#else
  // dlerror returns null when nothing has failed since it was last asked.
  const char* why = dlerror();
  return why ? why : "";
#endif
}
