/*
 * Thin calls to the Win32 sleep, time and locale functions, holding no state between calls.
 */
#include "platform/windows/windows_clock.h"

#include <windows.h>

void WindowsClock::SleepMs(int ms) {
  // Without the test, -1 would be cast to INFINITE and never return.
  if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

CalendarDate WindowsClock::Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wDay, now.wMonth, now.wYear};
}

char WindowsClock::DateSeparator() {
  char separator[4] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, separator, sizeof separator) > 0 &&
      separator[0] != '\0') {
    return separator[0];
  }
  return '/';
}
