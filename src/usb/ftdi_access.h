// The USB port over the FTDI driver.
#pragma once

#include <functional>
#include <string>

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

  // Where Read reports its failures, text as printed (a line end where the
  // text has one). Read's failures stay out of the diagnostic log; the
  // program prints them on standard output (the default, also when sink is
  // empty), the scripted station shows them in its transcript.
  using TextSink = std::function<void(const std::string&)>;
  void SetReadErrorSink(TextSink sink);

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

  // How a driver call that keeps failing went, for the caller to report.
  enum class Failure { Call, StillFailing, RecoveryFailed };
  // Makes the driver call until it succeeds, recovering the port after each
  // failure: false after kMaxRecoveriesPerCall recoveries in this Read or
  // Write (counted in recoveries) or when a recovery fails. A driver call
  // that keeps failing while every recovery succeeds would otherwise hold
  // the station forever.
  bool CallWithRecovery(int& recoveries, const std::function<d2xx::FT_STATUS()>& call,
                        const std::function<void(Failure, d2xx::FT_STATUS)>& report);

  FtDriver& driver_;
  TextSink readErrors_;
};
