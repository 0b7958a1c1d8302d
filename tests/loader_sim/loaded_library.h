// The library the run-time loader has already loaded, opened once more
// (never loaded a second time) to look up the calls the loader does not
// know, on Linux and on Windows.
#pragma once

#include <string>

// nullptr when the library is not loaded in this process.
void* OpenLoadedLibrary(const char* path);
void* LibrarySymbol(void* library, const char* name);
void CloseLoadedLibrary(void* library);
// Why the last of these calls failed.
std::string LoadedLibraryError();
