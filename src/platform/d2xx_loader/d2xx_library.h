// The vendor's D2XX driver library, loaded at run time and reached
// through our own declarations of its calls. The station runs without it:
// when the library or one of its calls is missing, Load says which, and
// the caller falls back to another backend.
#pragma once

#include <memory>
#include <string>

#include "platform/d2xx_loader/d2xx_functions.h"
#include "platform/ft_driver.h"

class D2xxLibrary : public FtDriver {
 public:
  // The library's name as the system's loader finds it: "libftd2xx.so"
  // on Linux, "ftd2xx.dll" on Windows.
  static const char* DefaultPath();

  // Loads the library at path (a name the system's loader searches for,
  // or a file path) and resolves every call by name. Nothing, with *why
  // saying what was missing, when the library cannot be loaded or lacks a
  // call.
  static std::unique_ptr<D2xxLibrary> Load(const std::string& path, std::string* why);

  ~D2xxLibrary() override;
  D2xxLibrary(const D2xxLibrary&) = delete;
  D2xxLibrary& operator=(const D2xxLibrary&) = delete;

  const std::string& Path() const { return path_; }

#define D2XX_OVERRIDE(name, params, args) FT_STATUS name params override;
  D2XX_FUNCTIONS(D2XX_OVERRIDE)
#undef D2XX_OVERRIDE

 private:
  struct Calls {
#define D2XX_SLOT(name, params, args) d2xx_fn::name name = nullptr;
    D2XX_FUNCTIONS(D2XX_SLOT)
#undef D2XX_SLOT
  };

  D2xxLibrary(void* library, std::string path, const Calls& calls);

  void* library_;
  std::string path_;
  Calls calls_;
};
