// The FTDI driver calls over libftdi1 and libusb, for Linux without the
// vendor's library.
//
// The unit list holds every USB device with the FTDI vendor id, whatever
// its product id (an unprogrammed chip and a programmed board differ
// there), sorted by bus and port path so that a list position names the
// same unit from one call to the next. A unit is marked open elsewhere
// when it is open through this driver or when another program holds its
// interface; a unit held only by the kernel's serial driver is not,
// because opening it detaches that driver.
//
// Received bytes are gathered in a host queue as the vendor's driver does:
// FT_GetQueueStatus and FT_GetStatus fetch what the chip holds (waiting at
// most one latency period when it holds nothing), FT_Read serves the queue
// and fetches more while the chip keeps delivering, then returns what it
// has. Writes are synchronous, so the transmit count is always 0.
#pragma once

#include <libusb.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ft_driver.h"

class LibftdiDriver : public FtDriver {
 public:
  LibftdiDriver();
  ~LibftdiDriver() override;  // closes every unit still open
  LibftdiDriver(const LibftdiDriver&) = delete;
  LibftdiDriver& operator=(const LibftdiDriver&) = delete;

  // Whether libusb could be started; when not, every call answers
  // FT_OTHER_ERROR and StartError says why.
  bool Started() const { return usb_ != nullptr; }
  const std::string& StartError() const { return startError_; }

  FT_STATUS FT_CreateDeviceInfoList(DWORD* count) override;
  FT_STATUS FT_GetDeviceInfoList(d2xx::FT_DEVICE_LIST_INFO_NODE* list, DWORD* count) override;
  FT_STATUS FT_Open(int index, FT_HANDLE* handle) override;
  FT_STATUS FT_Close(FT_HANDLE handle) override;
  FT_STATUS FT_GetDeviceInfo(FT_HANDLE handle, d2xx::FT_DEVICE* type, DWORD* id, char* serialNumber,
                             char* description, void* dummy) override;
  FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, UCHAR ms) override;
  FT_STATUS FT_ResetDevice(FT_HANDLE handle) override;
  FT_STATUS FT_SetBaudRate(FT_HANDLE handle, ULONG baud) override;
  FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                      UCHAR parity) override;
  FT_STATUS FT_SetFlowControl(FT_HANDLE handle, USHORT flow, UCHAR xon, UCHAR xoff) override;
  FT_STATUS FT_SetChars(FT_HANDLE handle, UCHAR event, UCHAR eventEnable, UCHAR error,
                        UCHAR errorEnable) override;
  FT_STATUS FT_Purge(FT_HANDLE handle, ULONG mask) override;
  FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                         DWORD* eventStatus) override;
  FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) override;
  FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read) override;
  FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD toWrite, DWORD* written) override;
  FT_STATUS FT_EE_Program(FT_HANDLE handle, d2xx::FT_PROGRAM_DATA* data) override;

 private:
  struct Unit;

  Unit* Find(FT_HANDLE handle);
  FT_STATUS Fetch(Unit& unit, int* fetched);
  void Describe(libusb_device* device, d2xx::FT_DEVICE_LIST_INFO_NODE* node);

  libusb_context* usb_ = nullptr;
  std::string startError_;
  std::vector<std::unique_ptr<Unit>> units_;
  std::vector<d2xx::FT_DEVICE_LIST_INFO_NODE> list_;  // from the last FT_CreateDeviceInfoList
  bool listed_ = false;
};
