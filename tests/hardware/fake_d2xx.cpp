// A driver library of our own for the loader tests: two units with a
// loop-back line, and a journal of every call with its arguments that the
// test reads through FakeD2xxJournal.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <type_traits>

#include "platform/d2xx_loader/d2xx_functions.h"

using namespace d2xx;

// C linkage keeps the exported names unmangled, so the symbols can be looked up by their plain
// names at run time. Default visibility keeps them exported even in a build that hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Unit {
  DWORD id;
  ULONG flags;
  char serial[16];
  char description[64];
  // Bytes written and not yet read, oldest at the front: FT_Write appends at the back and FT_Read
  // takes from the front.
  std::deque<unsigned char> line;
};

// A handle is the address of an element here, so the units must not move while a test holds one.
// An id keeps the vendor in its upper 16 bits and the product in its lower: 0x0403DE50 is vendor
// 0403, product DE50.
Unit units[2] = {
    {0x0403DE50, 0, "FAKE0001", "Kelpa", {}},
    {0x04036001, FT_FLAGS_OPENED, "FAKE0002", "FT232R USB UART", {}},
};
std::string journal;

// Declared apart from its definition because GCC does not take the attribute on a definition. With
// it the compiler checks each call's arguments against its format.
void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  // An entry longer than 255 characters is cut, not overrun. The semicolon added below ends each
  // entry, so opening and closing the first unit reads "Open(0);Close(0);".
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  journal += text;
  journal += ';';
}

// Compares addresses and never dereferences the handle, so a null or foreign one gives nullptr.
Unit* UnitOf(FT_HANDLE handle) {
  for (Unit& unit : units) {
    if (handle == &unit) return &unit;
  }
  return nullptr;
}

int IndexOf(FT_HANDLE handle) {
  Unit* unit = UnitOf(handle);
  // An unknown handle is journalled as -1, which lets a test see that a wrong handle was passed.
  return unit == nullptr ? -1 : static_cast<int>(unit - units);
}

}  // namespace

// The pointer leads into the journal's own buffer, so copy the text before the next call that
// notes something or clears it.
FAKE_EXPORT const char* FakeD2xxJournal() { return journal.c_str(); }
FAKE_EXPORT void FakeD2xxClearJournal() { journal.clear(); }

FAKE_EXPORT FT_STATUS D2XX_API FT_CreateDeviceInfoList(DWORD* count) {
  Note("CreateDeviceInfoList");
  *count = 2;
  return FT_OK;
}

// Writes two nodes without looking at the incoming count, so the caller's array needs room for at
// least two.
FAKE_EXPORT FT_STATUS D2XX_API FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* list, DWORD* count) {
  Note("GetDeviceInfoList");
  for (int i = 0; i < 2; ++i) {
    // Clears the fields that are not set below.
    list[i] = FT_DEVICE_LIST_INFO_NODE{};
    list[i].Flags = units[i].flags;
    list[i].Type = FT_DEVICE_232R;
    list[i].ID = units[i].id;
    list[i].LocId = 0x11 + i;
    std::memcpy(list[i].SerialNumber, units[i].serial, sizeof units[i].serial);
    std::memcpy(list[i].Description, units[i].description, sizeof units[i].description);
  }
  *count = 2;
  return FT_OK;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_Open(int index, FT_HANDLE* handle) {
  Note("Open(%d)", index);
  // The call is already in the journal when the index is refused: index 2 leaves "Open(2);" and
  // the caller's handle untouched. The opened flag plays no part, so index 1 opens too.
  if (index < 0 || index > 1) return FT_DEVICE_NOT_FOUND;
  *handle = &units[index];
  return FT_OK;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_Close(FT_HANDLE handle) {
  Note("Close(%d)", IndexOf(handle));
  // Nothing is released: the handle stays valid and bytes still on the line wait for the next
  // reader.
  return UnitOf(handle) ? FT_OK : FT_INVALID_HANDLE;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_GetDeviceInfo(FT_HANDLE handle, FT_DEVICE* type, DWORD* id,
                                                char* serialNumber, char* description, void*) {
  Note("GetDeviceInfo(%d)", IndexOf(handle));
  Unit* unit = UnitOf(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  *type = FT_DEVICE_232R;
  *id = unit->id;
  // Copies the whole arrays, terminator and padding included, so the caller's buffers must hold 16
  // and 64 bytes.
  std::memcpy(serialNumber, unit->serial, sizeof unit->serial);
  std::memcpy(description, unit->description, sizeof unit->description);
  return FT_OK;
}

// This and the other plain settings calls accept an unknown handle too; it shows only as -1 in the
// journal.
FAKE_EXPORT FT_STATUS D2XX_API FT_SetLatencyTimer(FT_HANDLE handle, UCHAR ms) {
  Note("SetLatencyTimer(%d,%d)", IndexOf(handle), ms);
  return FT_OK;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_ResetDevice(FT_HANDLE handle) {
  Note("ResetDevice(%d)", IndexOf(handle));
  return FT_OK;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_SetBaudRate(FT_HANDLE handle, ULONG baud) {
  Note("SetBaudRate(%d,%u)", IndexOf(handle), static_cast<unsigned>(baud));
  // Zero is the one rate refused, which gives a test an error status that depends on the argument.
  return baud == 0 ? FT_INVALID_BAUD_RATE : FT_OK;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength,
                                                         UCHAR stopBits, UCHAR parity) {
  Note("SetDataCharacteristics(%d,%d,%d,%d)", IndexOf(handle), wordLength, stopBits, parity);
  return FT_OK;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_SetFlowControl(FT_HANDLE handle, USHORT flow, UCHAR xon,
                                                 UCHAR xoff) {
  Note("SetFlowControl(%d,%d,%d,%d)", IndexOf(handle), flow, xon, xoff);
  return FT_OK;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_SetChars(FT_HANDLE handle, UCHAR event, UCHAR eventEnable,
                                           UCHAR error, UCHAR errorEnable) {
  Note("SetChars(%d,%d,%d,%d,%d)", IndexOf(handle), event, eventEnable, error, errorEnable);
  return FT_OK;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_Purge(FT_HANDLE handle, ULONG mask) {
  Note("Purge(%d,%u)", IndexOf(handle), static_cast<unsigned>(mask));
  Unit* unit = UnitOf(handle);
  // Written bytes are at once on the receive side, so a purge without the receive bit leaves them
  // there.
  if (unit != nullptr && (mask & FT_PURGE_RX)) unit->line.clear();
  return FT_OK;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                            DWORD* eventStatus) {
  Note("GetStatus(%d)", IndexOf(handle));
  Unit* unit = UnitOf(handle);
  // The queue and transfer calls answer an unknown handle with FT_IO_ERROR, not FT_INVALID_HANDLE,
  // and leave the outputs unset.
  if (unit == nullptr) return FT_IO_ERROR;
  *rxBytes = static_cast<DWORD>(unit->line.size());
  *txBytes = 0;
  *eventStatus = 0;
  return FT_OK;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) {
  Note("GetQueueStatus(%d)", IndexOf(handle));
  Unit* unit = UnitOf(handle);
  if (unit == nullptr) return FT_IO_ERROR;
  *rxBytes = static_cast<DWORD>(unit->line.size());
  return FT_OK;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_Read(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read) {
  Note("Read(%d,%u)", IndexOf(handle), static_cast<unsigned>(toRead));
  Unit* unit = UnitOf(handle);
  if (unit == nullptr) return FT_IO_ERROR;
  DWORD n = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  // Never waits for more: with 3 bytes on the line a request for 10 returns 3, and the next one
  // returns 0, both with FT_OK.
  while (n < toRead && !unit->line.empty()) {
    out[n++] = unit->line.front();
    unit->line.pop_front();
  }
  *read = n;
  return FT_OK;
}

FAKE_EXPORT FT_STATUS D2XX_API FT_Write(FT_HANDLE handle, const void* buffer, DWORD toWrite,
                                        DWORD* written) {
  Note("Write(%d,%u)", IndexOf(handle), static_cast<unsigned>(toWrite));
  Unit* unit = UnitOf(handle);
  if (unit == nullptr) return FT_IO_ERROR;
  const auto* in = static_cast<const unsigned char*>(buffer);
  unit->line.insert(unit->line.end(), in, in + toWrite);
  *written = toWrite;
  return FT_OK;
}

#ifndef FAKE_D2XX_WITHOUT_EE_PROGRAM
FAKE_EXPORT FT_STATUS D2XX_API FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) {
  // Reads the data before the handle is checked, so both strings must be set even when the handle
  // is bad.
  Note("EE_Program(%d,%04x,%04x,%s,%s)", IndexOf(handle), data->VendorId, data->ProductId,
       data->Description, data->SerialNumber);
  Unit* unit = UnitOf(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  // Widened before the shift, as a 16-bit value would be promoted to int and could overflow it.
  // Only the id changes; the serial and description stay as they were.
  unit->id = (DWORD{data->VendorId} << 16) | data->ProductId;
  return FT_OK;
}
#endif

// Every export above must match the loader's declaration of its call.
#define FAKE_CHECK(name, params, args) \
  static_assert(std::is_same_v<decltype(&name), d2xx_fn::name>, #name);
#ifdef FAKE_D2XX_WITHOUT_EE_PROGRAM
// Expands to nothing in the build that leaves out FT_EE_Program, so no signature is checked there.
#define FAKE_CHECK_ALL(X)
#else
#define FAKE_CHECK_ALL(X) D2XX_FUNCTIONS(X)
#endif
// Works at compile time only; a mismatch stops the build with the call's name as the message.
FAKE_CHECK_ALL(FAKE_CHECK)
