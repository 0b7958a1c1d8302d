// Backends for a station with no board attached: the driver lists no
// unit, and the device node answers as a platform without device
// management does (found, never disabled).
#pragma once

#include "platform/device_nodes.h"
#include "platform/ft_driver.h"

// A driver on which no handle can be obtained: listing succeeds with zero units and FT_Open fails,
// so the calls that take a handle answer FT_INVALID_HANDLE. Those calls leave their output
// parameters untouched, so a caller must check the status before it reads a count or a buffer.
class AbsentFtDriver : public FtDriver {
 public:
  FT_STATUS FT_CreateDeviceInfoList(DWORD* count) override;
  // The list is never written; only the count is, with zero.
  FT_STATUS FT_GetDeviceInfoList(d2xx::FT_DEVICE_LIST_INFO_NODE*, DWORD* count) override;
  FT_STATUS FT_Open(int, FT_HANDLE* handle) override;
  FT_STATUS FT_Close(FT_HANDLE) override { return d2xx::FT_INVALID_HANDLE; }
  FT_STATUS FT_GetDeviceInfo(FT_HANDLE, d2xx::FT_DEVICE*, DWORD*, char*, char*, void*) override {
    return d2xx::FT_INVALID_HANDLE;
  }
  FT_STATUS FT_SetLatencyTimer(FT_HANDLE, UCHAR) override { return d2xx::FT_INVALID_HANDLE; }
  FT_STATUS FT_ResetDevice(FT_HANDLE) override { return d2xx::FT_INVALID_HANDLE; }
  FT_STATUS FT_SetBaudRate(FT_HANDLE, ULONG) override { return d2xx::FT_INVALID_HANDLE; }
  FT_STATUS FT_SetDataCharacteristics(FT_HANDLE, UCHAR, UCHAR, UCHAR) override {
    return d2xx::FT_INVALID_HANDLE;
  }
  FT_STATUS FT_SetFlowControl(FT_HANDLE, USHORT, UCHAR, UCHAR) override {
    return d2xx::FT_INVALID_HANDLE;
  }
  FT_STATUS FT_SetChars(FT_HANDLE, UCHAR, UCHAR, UCHAR, UCHAR) override {
    return d2xx::FT_INVALID_HANDLE;
  }
  FT_STATUS FT_Purge(FT_HANDLE, ULONG) override { return d2xx::FT_INVALID_HANDLE; }
  FT_STATUS FT_GetStatus(FT_HANDLE, DWORD*, DWORD*, DWORD*) override {
    return d2xx::FT_INVALID_HANDLE;
  }
  FT_STATUS FT_GetQueueStatus(FT_HANDLE, DWORD*) override { return d2xx::FT_INVALID_HANDLE; }
  FT_STATUS FT_Read(FT_HANDLE, void*, DWORD, DWORD*) override { return d2xx::FT_INVALID_HANDLE; }
  FT_STATUS FT_Write(FT_HANDLE, const void*, DWORD, DWORD*) override {
    return d2xx::FT_INVALID_HANDLE;
  }
  FT_STATUS FT_EE_Program(FT_HANDLE, d2xx::FT_PROGRAM_DATA*) override {
    return d2xx::FT_INVALID_HANDLE;
  }
};

// Lets code that manages device nodes run where there is nothing to manage: the lookup succeeds,
// the node reads as enabled, and the two actions do nothing.
class UnmanagedDeviceNodes : public DeviceNodes {
 public:
  // Matches whatever the two numbers are.
  NodeFind Find(int, int) override { return NodeFind::Matched; }
  bool IsDisabled() override { return false; }
  // Needs no effect, since IsDisabled is false both before and after.
  void Enable() override {}
  void Restart() override {}
};
