// The backends of the system the scripted station runs on that it uses for
// real: the exclusive open of the serial number file, and the registry
// when a scenario asks for the system's own ("registry file").
#pragma once

#include <memory>
#include <string>

#include "platform/registry.h"

#ifdef _WIN32
#include "platform/windows/exclusive_files.h"
#include "platform/windows/windows_registry.h"
using SystemExclusiveFiles = WindowsExclusiveFiles;
#else
#include "platform/linux/exclusive_files.h"
#include "platform/linux/file_registry.h"
using SystemExclusiveFiles = LinuxExclusiveFiles;
#endif

// The registry of this system. On Linux the values live in the given file;
// Windows keeps them in its registry, under the current user, and the file
// is not used.
inline std::unique_ptr<Registry> MakeSystemRegistry(const std::string& file) {
#ifdef _WIN32
  (void)file;
  return std::make_unique<WindowsRegistry>();
#else
  return std::make_unique<FileRegistry>(file);
#endif
}

// How the transcript names where the values are kept.
inline std::string SystemRegistryPlace(const std::string& fileName) {
#ifdef _WIN32
  (void)fileName;
  return "the Windows registry of the current user";
#else
  return "the file " + fileName;
#endif
}
