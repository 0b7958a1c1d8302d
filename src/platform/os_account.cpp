#include "platform/os_account.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: lmcons.h needs its types.
#include <lmcons.h>

#include "platform/utf8.h"
#else
#include <cstdlib>
#endif

std::string OsAccountName() {
#ifdef _WIN32
  // The wide call: the narrow one and %USERNAME% go through the ANSI code
  // page, which turns a name's other characters into '?'.
  wchar_t name[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  if (!GetUserNameW(name, &size) || size == 0) return {};
  // size counts the terminating null.
  return Utf8FromWide(std::wstring_view(name, size - 1));
#else
  for (const char* variable : {"USER", "LOGNAME"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
#endif
}
