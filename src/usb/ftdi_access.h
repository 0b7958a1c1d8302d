// The USB port over the FTDI driver.
#pragma once

#include "platform/ft_driver.h"
#include "usb/usb_access.h"

class FTDIAccess : public USBAccess {
 public:
  // The driver's unit list holds at most this many units.
  static constexpr int kMaxUnits = 100;
  // Write and Read give up after this many successful recoveries in one
  // call when the driver call keeps failing.
  static constexpr int kMaxRecoveriesPerCall = 3;
  // Write gives up after this many driver writes in a row that took nothing.
  static constexpr int kMaxStalledWrites = 3;

  FTDIAccess(DiagLog& diag, Clock& clock, DeviceNodes& nodes, FtDriver& driver,
             const char* description, int vendorId, int productId, int baud);
  ~FTDIAccess() override;

  bool Open() override;
  void Close() override;
  bool CheckRecovered(const char* stepText) override;
  void ResetChip() override;
  bool SetPort(int baud, int dataBits, int stopBits, int parity) override;
  bool Write(const uint8_t* bytes, int length) override;
  int Read(uint8_t* buffer, int capacity) override;

  // Opens unit 0 of the driver's list and programs its EEPROM; the unit
  // stays open in Handle (IsOpen stays clear).
  bool ProgramEeprom(const char* description, const char* serialNumber);

  // "Revison 3 (Original)", "Revision 4 (USB Powered)" or "Not recognised".
  static const char* DeviceTypeText(int32_t type);

  char ReportedDescription[64] = {};
  char ReportedSerial[16] = {};
  int32_t DeviceType = -1;
  int32_t BaudRate;
  int32_t DataBits = 8;
  int32_t StopBits = 0;
  int32_t Parity = 0;
  d2xx::FT_PROGRAM_DATA ProgramData = {};
  d2xx::FT_HANDLE Handle = nullptr;
  d2xx::FT_STATUS LastStatus = d2xx::FT_OK;
  int32_t Latency = 16;

 private:
  // The steps of Open, each false (or -1) when Open fails there, with the
  // reason in the diagnostic log.

  // The matching device node is present, enabled if it was disabled.
  bool DeviceNodeReady();
  // Fills units from the driver's list; the number listed.
  int ListUnits(d2xx::FT_DEVICE_LIST_INFO_NODE (&units)[kMaxUnits]);
  // The first listed unit that is free and has the wanted IDs and serial
  // number; each one passed over is logged with the reason.
  int ChooseUnit(d2xx::FT_DEVICE_LIST_INFO_NODE* units, int listed);
  // FT_Open of the chosen unit into Handle; every eighth failed attempt
  // with an invalid handle restarts the device node.
  bool OpenUnit(int index, const d2xx::FT_DEVICE_LIST_INFO_NODE& unit);
  // Reads the unit's identity, sets its latency and port; the port is
  // then open.
  bool SetUpOpenUnit();
  // FT_GetDeviceInfo of the open unit into DeviceType and the reported texts.
  void ReadDeviceInfo();

  FtDriver& driver_;
};
