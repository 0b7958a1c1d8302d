// An abstract USB serial port that finds its unit, opens it, moves bytes
// and heals itself after driver errors (Recover).
#pragma once

#include <cstdint>
#include <memory>

#include "usb/win_usb.h"

class Clock;
class DiagLog;
class DeviceNodes;

class USBAccess {
 public:
  static constexpr int kRecoveryCycles = 15;
  static constexpr int kRecoveryWaitMs = 500;
  // Open waits this long after enabling a disabled device node.
  static constexpr int kEnableWaitMs = 500;

  USBAccess(DiagLog& diag, Clock& clock, DeviceNodes& nodes, const char* description, int vendorId,
            int productId);
  virtual ~USBAccess() = 0;

  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool CheckRecovered(const char* stepText) = 0;
  virtual void ResetChip() {}
  virtual bool SetPort(int baud, int dataBits, int stopBits, int parity);
  virtual bool Write(const uint8_t* bytes, int length) = 0;
  virtual int Read(uint8_t* buffer, int capacity) = 0;

  // The recovery ladder; true when the port works again.
  bool Recover();

  uint8_t IsOpen = 0;
  int32_t OpenCount = 0;
  char WantedSerial[12] = {};
  const char* Description;
  int32_t VendorId;
  int32_t ProductId;
  std::unique_ptr<WinUSB> DeviceNode;

 protected:
  DiagLog& diag_;
  Clock& clock_;
};
