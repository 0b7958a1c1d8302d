// The driver library's C entry points, written from our own declarations
// in platform/ft_driver.h: one list of name, parameters and argument names that the
// run-time loader resolves and forwards, and that a library standing in
// for the driver exports (so its signatures are checked against ours).
#pragma once

#include "platform/ft_driver.h"

// The driver's calling convention: stdcall on 32-bit Windows, the
// platform's C convention elsewhere.
#if defined(_WIN32) && !defined(_WIN64)
#define D2XX_API __stdcall
#else
#define D2XX_API
#endif

// X(name, (parameters), (arguments)) for every call the station makes.
#define D2XX_FUNCTIONS(X)                                                                       \
  X(FT_CreateDeviceInfoList, (d2xx::DWORD * count), (count))                                    \
  X(FT_GetDeviceInfoList, (d2xx::FT_DEVICE_LIST_INFO_NODE * list, d2xx::DWORD * count),         \
    (list, count))                                                                              \
  X(FT_Open, (int index, d2xx::FT_HANDLE* handle), (index, handle))                             \
  X(FT_Close, (d2xx::FT_HANDLE handle), (handle))                                               \
  X(FT_GetDeviceInfo,                                                                           \
    (d2xx::FT_HANDLE handle, d2xx::FT_DEVICE * type, d2xx::DWORD * id, char* serialNumber,      \
     char* description, void* dummy),                                                           \
    (handle, type, id, serialNumber, description, dummy))                                       \
  X(FT_SetLatencyTimer, (d2xx::FT_HANDLE handle, d2xx::UCHAR ms), (handle, ms))                 \
  X(FT_ResetDevice, (d2xx::FT_HANDLE handle), (handle))                                         \
  X(FT_SetBaudRate, (d2xx::FT_HANDLE handle, d2xx::ULONG baud), (handle, baud))                 \
  X(FT_SetDataCharacteristics,                                                                  \
    (d2xx::FT_HANDLE handle, d2xx::UCHAR wordLength, d2xx::UCHAR stopBits, d2xx::UCHAR parity), \
    (handle, wordLength, stopBits, parity))                                                     \
  X(FT_SetFlowControl,                                                                          \
    (d2xx::FT_HANDLE handle, d2xx::USHORT flow, d2xx::UCHAR xon, d2xx::UCHAR xoff),             \
    (handle, flow, xon, xoff))                                                                  \
  X(FT_SetChars,                                                                                \
    (d2xx::FT_HANDLE handle, d2xx::UCHAR event, d2xx::UCHAR eventEnable, d2xx::UCHAR error,     \
     d2xx::UCHAR errorEnable),                                                                  \
    (handle, event, eventEnable, error, errorEnable))                                           \
  X(FT_Purge, (d2xx::FT_HANDLE handle, d2xx::ULONG mask), (handle, mask))                       \
  X(FT_GetStatus,                                                                               \
    (d2xx::FT_HANDLE handle, d2xx::DWORD * rxBytes, d2xx::DWORD * txBytes,                      \
     d2xx::DWORD * eventStatus),                                                                \
    (handle, rxBytes, txBytes, eventStatus))                                                    \
  X(FT_GetQueueStatus, (d2xx::FT_HANDLE handle, d2xx::DWORD * rxBytes), (handle, rxBytes))      \
  X(FT_Read, (d2xx::FT_HANDLE handle, void* buffer, d2xx::DWORD toRead, d2xx::DWORD* read),     \
    (handle, buffer, toRead, read))                                                             \
  X(FT_Write,                                                                                   \
    (d2xx::FT_HANDLE handle, const void* buffer, d2xx::DWORD toWrite, d2xx::DWORD* written),    \
    (handle, buffer, toWrite, written))                                                         \
  X(FT_EE_Program, (d2xx::FT_HANDLE handle, d2xx::FT_PROGRAM_DATA * data), (handle, data))

// The pointer type of each entry point: d2xx_fn::FT_Open and so on.
namespace d2xx_fn {
// params is a whole parenthesised parameter list, so it cannot be wrapped.
#define D2XX_POINTER_TYPE(name, params, args) \
  using name = d2xx::FT_STATUS(D2XX_API*) params;  // NOLINT(bugprone-macro-parentheses)
D2XX_FUNCTIONS(D2XX_POINTER_TYPE)
#undef D2XX_POINTER_TYPE
}  // namespace d2xx_fn
