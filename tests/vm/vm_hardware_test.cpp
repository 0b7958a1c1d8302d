// The station's Linux hardware path on a real kernel: runs in a QEMU guest
// (tests/vm/run_vm.sh) with two emulated FTDI units, VMA0001 and VMB0002,
// each with the board simulator behind it on the host. Everything below
// FtDriver and DeviceNodes is real: libftdi1, libusb, udev, the kernel's
// xhci and usbcore, QEMU's chip. Cases run in file order on one machine;
// each leaves both units plugged in and closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/board_status.h"
#include "sequence/engine.h"
#include "stages/program_usb_interface.h"
#include "stages/start_and_test_board.h"
#include "support/station_fixture.h"
#include "usb/ftdi_access.h"
#include "vm_bench.h"

using namespace d2xx;

namespace {

class VmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WaitForUnits(2, 20)) << "the emulated units are not on the bus";
    for (int unit = 0; unit < 2; ++unit)
      ASSERT_EQ(PeerCommand("reset " + std::to_string(unit)), "ok");
  }
};

// The station on the guest's backends; the station's port is given the
// emulated chip's ids and the serial number of one unit.
struct VmStation : StationFixture {
  LibftdiDriver driver;
  std::vector<std::string> nodeLog;
  SysfsDeviceNodes nodes{"/sys", "/dev",
                         [this](const std::string& line) { nodeLog.push_back(line); }};
  bool realSleeps = true;  // the recovery ladder waits for the kernel

  VmStation() {
    platform.ftDriver = &driver;
    platform.deviceNodes = &nodes;
    clock.OnSleep = [this](int ms) {
      if (realSleeps) usleep(static_cast<useconds_t>(ms) * 1000);
    };
  }
  ~VmStation() { station.reset(); }

  Station& MakeOn(const char* serial) {
    Station& s = MakeWith(/*is12V=*/true);
    s.UsbPort->ProductId = kVmProductId;
    s.UsbPort->DeviceNode->ProductId = kVmProductId;
    std::snprintf(s.UsbPort->WantedSerial, sizeof s.UsbPort->WantedSerial, "%s", serial);
    s.Diag.DiagLogEnabled = true;
    return s;
  }

  // The link stages on their own: the port opened as the USB chip stage
  // leaves it, the engine on the retest table's row after that stage.
  bool OpenLinkOnRetestRow(int row) {
    Station& s = *station;
    if (!s.UsbPort->Open()) return false;
    s.LinkActive = 1;
    s.Run.Board.CardSelfTest = 0;
    s.Run.Board.CardSerialNumber = kSerialNotReported;
    s.Run.Board.ReplySeen = 0;
    s.Run.Units.Of<StartAndTestState>().Step = StartTestStep::AwaitingSerial;
    s.RetestMode = 1;
    s.CurrentStage = &RetestSequence[row];
    s.LastStage = &RetestSequence[kRetestRows - 1];
    s.StageElapsedMs = 0;
    s.NextPressed = 0;
    return true;
  }

  // The link timer's poll and the action timer's tick until the engine is
  // on `row` or a failure is reported; false when neither within `limit`.
  bool RunToRow(int row, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (station->CurrentStage == &RetestSequence[row] || Failed()) return true;
      LinkTick();
      Tick();
    }
    return false;
  }
  bool Failed() const { return !view.FailureReports.empty(); }
  std::string FailureText() const {
    return view.FailureReports.empty() ? "" : view.FailureReports.back();
  }
  // The failure the station reported begins with this reason.
  bool FailedWith(const std::string& reason) const {
    return FailureText().rfind("Failure reason is: " + reason, 0) == 0;
  }
  std::string Log() const {
    std::string text;
    for (const auto& line : station->Diag.Lines()) text += line + "\n";
    return text;
  }
};

constexpr int kStartRow = 2;   // "Start && test the board"
constexpr int kSwitchRow = 7;  // "Manual switch check", after the meter check

// --- the driver's unit list and opening ---

TEST_F(VmTest, ListsBothUnitsWithTheirIdsTextsAndSerials) {
  LibftdiDriver driver;
  ASSERT_TRUE(driver.Started()) << driver.StartError();
  DWORD count = 0;
  ASSERT_EQ(driver.FT_CreateDeviceInfoList(&count), FT_OK);
  ASSERT_EQ(count, 2u);
  FT_DEVICE_LIST_INFO_NODE list[4] = {};
  count = 4;
  ASSERT_EQ(driver.FT_GetDeviceInfoList(list, &count), FT_OK);
  ASSERT_EQ(count, 2u);
  const char* serials[] = {kVmSerialA, kVmSerialB};  // by port: the peer plugs A in first
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].ID, 0x04036001u);
    EXPECT_EQ(list[i].Type, FT_DEVICE_BM);
    EXPECT_STREQ(list[i].Description, kVmDescription);
    EXPECT_STREQ(list[i].SerialNumber, serials[i]);
    EXPECT_EQ(list[i].Flags, 0u) << "held only by ftdi_sio, which gives way";
    EXPECT_EQ(list[i].ftHandle, nullptr);
  }
  EXPECT_NE(list[0].LocId, list[1].LocId);
  EXPECT_EQ(list[0].LocId >> 16, list[1].LocId >> 16) << "one bus";
}

TEST_F(VmTest, OpensTheUnitWhoseDescriptionIsTheEmulatedProduct) {
  LibftdiDriver driver;
  DWORD count = 0;
  ASSERT_EQ(driver.FT_CreateDeviceInfoList(&count), FT_OK);
  FT_DEVICE_LIST_INFO_NODE list[4] = {};
  count = 4;
  ASSERT_EQ(driver.FT_GetDeviceInfoList(list, &count), FT_OK);
  int index = -1;
  for (int i = 0; i < static_cast<int>(count) && index < 0; ++i) {
    if (std::strcmp(list[i].Description, kVmDescription) == 0) index = i;
  }
  ASSERT_GE(index, 0);
  FT_HANDLE handle = nullptr;
  ASSERT_EQ(driver.FT_Open(index, &handle), FT_OK);
  FT_DEVICE type = FT_DEVICE_UNKNOWN;
  DWORD id = 0;
  char serial[16] = {};
  char description[64] = {};
  ASSERT_EQ(driver.FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr), FT_OK);
  EXPECT_EQ(type, FT_DEVICE_BM);
  EXPECT_EQ(id, 0x04036001u);
  EXPECT_STREQ(description, kVmDescription);
  EXPECT_STREQ(serial, list[index].SerialNumber);
  // Open here: listed as open, a second open refused.
  ASSERT_EQ(driver.FT_CreateDeviceInfoList(&count), FT_OK);
  ASSERT_EQ(driver.FT_GetDeviceInfoList(list, &count), FT_OK);
  EXPECT_EQ(list[index].Flags, FT_FLAGS_OPENED);
  EXPECT_EQ(list[index].ftHandle, handle);
  FT_HANDLE second = nullptr;
  EXPECT_EQ(driver.FT_Open(index, &second), FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(driver.FT_Close(handle), FT_OK);
  EXPECT_EQ(driver.FT_Close(handle), FT_INVALID_HANDLE);
}

TEST_F(VmTest, PortOpensTheUnitWithTheWantedSerialAndSkipsTheOther) {
  VmStation f;
  Station& s = f.MakeOn(kVmSerialB);
  ASSERT_TRUE(s.UsbPort->Open()) << f.Log();
  EXPECT_STREQ(s.UsbPort->ReportedSerial, kVmSerialB);
  EXPECT_STREQ(s.UsbPort->ReportedDescription, kVmDescription);
  EXPECT_EQ(s.UsbPort->DeviceType, FT_DEVICE_BM);
  const std::string log = f.Log();
  EXPECT_NE(log.find("USB: Serial number <VMA0001> not <VMB0002>"), std::string::npos) << log;
  EXPECT_NE(log.find("USB: Unit 1, ID: 0x0403 0x6001"), std::string::npos) << log;
  EXPECT_NE(log.find("           Type: Revison 3 (Original)"), std::string::npos) << log;
}

TEST_F(VmTest, TwoUnitsOpenAtOnceAreToldApartBySerial) {
  VmStation a;
  VmStation b;
  Station& sa = a.MakeOn(kVmSerialA);
  Station& sb = b.MakeOn(kVmSerialB);
  ASSERT_TRUE(sa.UsbPort->Open()) << a.Log();
  ASSERT_TRUE(sb.UsbPort->Open()) << b.Log();
  EXPECT_STREQ(sa.UsbPort->ReportedSerial, kVmSerialA);
  EXPECT_STREQ(sb.UsbPort->ReportedSerial, kVmSerialB);
  // Three enquiries to A, one to B: each board counts only its own.
  for (int i = 0; i < 3; ++i) sa.BoardLink->QueueFrame(0xE000, 100);
  ASSERT_EQ(sa.BoardLink->Flush(), 0);
  sb.BoardLink->QueueFrame(0xE000, 100);
  ASSERT_EQ(sb.BoardLink->Flush(), 0);
  EXPECT_EQ(BoardReport(0)["FramesReceived"], 3);
  EXPECT_EQ(BoardReport(1)["FramesReceived"], 1);
}

// --- line settings ---

TEST_F(VmTest, ConfiguresTheLineAndPurges) {
  LibftdiDriver driver;
  DWORD count = 0;
  ASSERT_EQ(driver.FT_CreateDeviceInfoList(&count), FT_OK);
  FT_HANDLE h = nullptr;
  ASSERT_EQ(driver.FT_Open(0, &h), FT_OK);
  for (ULONG baud : {300u, 9600u, 115200u, 921600u})
    EXPECT_EQ(driver.FT_SetBaudRate(h, baud), FT_OK) << baud;
  struct Line {
    UCHAR bits, stop, parity;
  };
  for (const Line& l : {Line{8, 0, 0}, Line{7, 2, 2}, Line{8, 0, 1}, Line{7, 2, 0}}) {
    EXPECT_EQ(driver.FT_SetDataCharacteristics(h, l.bits, l.stop, l.parity), FT_OK);
  }
  // The emulated chip refuses (stalls) one and a half stop bits and mark
  // or space parity: an I/O error, after which the unit goes on working.
  EXPECT_EQ(driver.FT_SetDataCharacteristics(h, 8, 1, 0), FT_IO_ERROR);
  EXPECT_EQ(driver.FT_SetDataCharacteristics(h, 8, 0, 4), FT_IO_ERROR);
  EXPECT_EQ(driver.FT_SetDataCharacteristics(h, 6, 0, 0), FT_INVALID_PARAMETER);
  for (USHORT flow : {0x0000, 0x0100, 0x0200, 0x0400}) {
    EXPECT_EQ(driver.FT_SetFlowControl(h, flow, 0x11, 0x13), FT_OK) << flow;
  }
  for (UCHAR ms : {1, 16, 255}) EXPECT_EQ(driver.FT_SetLatencyTimer(h, ms), FT_OK);
  EXPECT_EQ(driver.FT_SetChars(h, 0x7E, 1, 0x55, 1), FT_OK);
  EXPECT_EQ(driver.FT_SetChars(h, 0, 0, 0, 0), FT_OK);
  EXPECT_EQ(driver.FT_Purge(h, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
  EXPECT_EQ(driver.FT_ResetDevice(h), FT_OK);
  DWORD rx = 1, tx = 1, events = 1;
  EXPECT_EQ(driver.FT_GetStatus(h, &rx, &tx, &events), FT_OK);
  EXPECT_EQ(rx, 0u);
  EXPECT_EQ(tx, 0u);
  EXPECT_EQ(driver.FT_Close(h), FT_OK);
}

// --- reading ---

// The emulated chip holds an empty read until its timeout where a real
// chip answers with no data: both mean nothing is waiting.
TEST_F(VmTest, AReadWithNothingWaitingIsNotAFault) {
  VmStation f;
  Station& s = f.MakeOn(kVmSerialA);
  ASSERT_TRUE(s.UsbPort->Open()) << f.Log();
  DWORD waiting = 99;
  EXPECT_EQ(f.driver.FT_GetQueueStatus(s.UsbPort->Handle, &waiting), FT_OK);
  EXPECT_EQ(waiting, 0u);
  uint8_t buffer[64];
  EXPECT_EQ(s.UsbPort->Read(buffer, sizeof buffer), 0);
  DWORD got = 99;
  EXPECT_EQ(f.driver.FT_Read(s.UsbPort->Handle, buffer, sizeof buffer, &got), FT_OK);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(f.Log().find("Recovery"), std::string::npos) << f.Log();
}

TEST_F(VmTest, EveryByteOfALongAnswerArrivesInOrder) {
  VmStation f;
  Station& s = f.MakeOn(kVmSerialA);
  ASSERT_TRUE(s.UsbPort->Open()) << f.Log();
  // 700 link checks: 4200 bytes out, 5600 bytes of echoes back, more than
  // the emulated chip buffers and more than one bulk read.
  for (uint32_t i = 0; i < 700; ++i) s.BoardLink->QueueFrame(0xE00D, i);
  ASSERT_EQ(s.BoardLink->Flush(), 0);
  std::vector<uint8_t> in;
  for (int attempt = 0; attempt < 200 && in.size() < 5600; ++attempt) {
    uint8_t buffer[4096];
    const int n = s.UsbPort->Read(buffer, sizeof buffer);
    ASSERT_GE(n, 0) << f.Log();
    in.insert(in.end(), buffer, buffer + n);
  }
  ASSERT_EQ(in.size(), 5600u);
  for (uint32_t i = 0; i < 700; ++i) {
    const uint8_t* frame = &in[i * 8 + 2];
    const uint32_t value = frame[2] | frame[3] << 8 | frame[4] << 16 | uint32_t{frame[5]} << 24;
    ASSERT_EQ(value, ~i) << i;
  }
  EXPECT_EQ(f.Log().find("Recovery"), std::string::npos) << f.Log();
}

// --- the board exchange over the real path ---

TEST_F(VmTest, LinkStagesPassWithExactCounts) {
  VmStation f;
  Station& s = f.MakeOn(kVmSerialA);
  ASSERT_TRUE(f.OpenLinkOnRetestRow(kStartRow)) << f.Log();
  ASSERT_TRUE(f.RunToRow(kSwitchRow, 20000)) << f.Log();
  ASSERT_FALSE(f.Failed()) << f.FailureText() << f.Log();
  // Identification, self test, link, ccTalk and meter as the board reports them.
  EXPECT_EQ(s.Run.Board.CodeVersion, 0x0301000C);
  EXPECT_EQ(s.Run.Board.Checksum, 0x5A3C1234);
  EXPECT_EQ(s.Run.Board.CardSelfTest, 1);
  EXPECT_EQ(s.Run.Board.LinkCheckSent, 20500);
  EXPECT_EQ(s.Run.Board.LinkCheckExpected, 20500);
  EXPECT_EQ(s.Run.Board.LinkCheckErrors, 0);
  EXPECT_EQ(s.Run.Board.AcceptorCount, 1);
  EXPECT_EQ(s.Run.Board.DispenserCount, 1);
  auto board = BoardReport(0);
  EXPECT_EQ(board["LinkChecksReceived"], 20500);
  EXPECT_EQ(board["EchoesSent"], 20500);
  EXPECT_EQ(board["UnknownReceived"], 0);
  EXPECT_EQ(board["StartRequests"], 1);
  EXPECT_EQ(BoardReport(1)["FramesReceived"], 0) << "the other unit's board heard nothing";
  EXPECT_EQ(f.Log().find("Recovery"), std::string::npos) << f.Log();
}

// --- the EEPROM, which the emulated chip does not have ---

TEST_F(VmTest, EepromProgrammingFailsCleanlyAndLeavesTheUnitUsable) {
  LibftdiDriver driver;
  DWORD count = 0;
  ASSERT_EQ(driver.FT_CreateDeviceInfoList(&count), FT_OK);
  FT_HANDLE h = nullptr;
  ASSERT_EQ(driver.FT_Open(0, &h), FT_OK);
  char manufacturer[] = "Dornick", manufacturerId[] = "DK", description[] = "Kelpa",
       serial[] = "DK0042";
  FT_PROGRAM_DATA data{};
  data.Signature1 = 0x00000000;
  data.Signature2 = 0xFFFFFFFF;
  data.VendorId = 0x0403;
  data.ProductId = 0xDE50;
  data.Manufacturer = manufacturer;
  data.ManufacturerId = manufacturerId;
  data.Description = description;
  data.SerialNumber = serial;
  data.MaxPower = 90;
  EXPECT_EQ(driver.FT_EE_Program(h, &data), FT_EEPROM_WRITE_FAILED);
  // Still usable: the port settings go through.
  EXPECT_EQ(driver.FT_SetBaudRate(h, 9600), FT_OK);
  EXPECT_EQ(driver.FT_Close(h), FT_OK);
}

TEST_F(VmTest, ABoardRunStopsAtTheUsbChipRowWithTheStationsText) {
  VmStation f;
  Station& s = f.MakeOn("");
  s.RetestMode = 1;
  s.CurrentStage = &RetestSequence[1];
  s.LastStage = &RetestSequence[kRetestRows - 1];
  s.StageElapsedMs = 0;
  ASSERT_EQ(s.CurrentStage->Action, &ProgramUsbInterface);
  ASSERT_TRUE(f.RunToRow(kSwitchRow, 100));
  ASSERT_TRUE(f.Failed());
  EXPECT_TRUE(f.FailedWith("Unable to program FTDI USB chip.")) << f.FailureText();
  const std::string log = f.Log();
  EXPECT_NE(log.find("Failed to Program EEPROM"), std::string::npos) << log;
  EXPECT_EQ(BoardReport(0)["FramesReceived"], 0);
}

// --- device nodes and recovery ---

TEST_F(VmTest, DeviceNodeIsFoundThroughSysfsAndRestarted) {
  std::vector<std::string> log;
  SysfsDeviceNodes nodes("/sys", "/dev", [&log](const std::string& line) { log.push_back(line); });
  ASSERT_EQ(nodes.Find(kVmVendorId, kVmProductId), NodeFind::Matched);
  const std::string node = nodes.NodePath();
  EXPECT_EQ(ReadSysfs(node + "/serial"), kVmSerialA) << node << " is the first in name order";
  EXPECT_EQ(ReadSysfs(node + "/product"), kVmDescription);
  EXPECT_FALSE(nodes.IsDisabled());
  EXPECT_EQ(nodes.Find(kVmVendorId, 0xDE50), NodeFind::NotFound);
  ASSERT_EQ(nodes.Find(kVmVendorId, kVmProductId), NodeFind::Matched);

  // De-authorised by the system: seen as disabled, and enabled again.
  ASSERT_TRUE(WriteSysfs(node + "/authorized", "0"));
  EXPECT_TRUE(nodes.IsDisabled());
  nodes.Enable();
  EXPECT_FALSE(nodes.IsDisabled());
  ASSERT_TRUE(WaitForUnits(2, 10));

  // A port reset through usbfs: the unit comes back on the same node.
  const std::string devnum = ReadSysfs(node + "/devnum");
  nodes.Restart();
  ASSERT_TRUE(WaitForUnits(2, 10));
  EXPECT_EQ(ReadSysfs(node + "/serial"), kVmSerialA);
  EXPECT_EQ(ReadSysfs(node + "/devnum"), devnum) << "a port reset keeps the address";

  // Where usbfs refuses the reset, the unit is de-authorised and authorised:
  // its drivers are unbound and bound again.
  SysfsDeviceNodes noUsbfs("/sys", "/tmp/no-usbfs",
                           [&log](const std::string& line) { log.push_back(line); });
  ASSERT_EQ(noUsbfs.Find(kVmVendorId, kVmProductId), NodeFind::Matched);
  noUsbfs.Restart();
  ASSERT_TRUE(WaitForUnits(2, 10));
  EXPECT_EQ(ReadSysfs(node + "/authorized"), "1");
  EXPECT_TRUE(log.empty()) << log.front();
  // The unit answers again through the driver.
  LibftdiDriver driver;
  DWORD count = 0;
  ASSERT_EQ(driver.FT_CreateDeviceInfoList(&count), FT_OK);
  EXPECT_EQ(count, 2u);
  FT_HANDLE h = nullptr;
  ASSERT_EQ(driver.FT_Open(0, &h), FT_OK);
  EXPECT_EQ(driver.FT_SetBaudRate(h, 9600), FT_OK);
  EXPECT_EQ(driver.FT_Close(h), FT_OK);
}

TEST_F(VmTest, RecoveryLadderBringsBackAUnitTheSystemDisabled) {
  VmStation f;
  Station& s = f.MakeOn(kVmSerialA);
  ASSERT_TRUE(s.UsbPort->Open()) << f.Log();
  const std::string node = UnitNode(kVmSerialA);
  ASSERT_FALSE(node.empty());
  ASSERT_TRUE(WriteSysfs(node + "/authorized", "0"));
  // The next exchange fails, and the ladder heals the port on the way.
  s.BoardLink->QueueFrame(0xE000, 100);
  EXPECT_EQ(s.BoardLink->Flush(), 0) << f.Log();
  const std::string log = f.Log();
  EXPECT_NE(log.find("Recovery fixed"), std::string::npos) << log;
  EXPECT_EQ(ReadSysfs(node + "/authorized"), "1");
  EXPECT_TRUE(s.UsbPort->IsOpen);
  EXPECT_STREQ(s.UsbPort->ReportedSerial, kVmSerialA);
  EXPECT_GE(BoardReport(0)["FramesReceived"], 1);
}

// --- the cable pulled in the middle of the link test ---

TEST_F(VmTest, CablePulledDuringTheLinkTestFailsTheBoardAndAReplugPassesAgain) {
  VmStation f;
  f.realSleeps = false;  // the ladder cannot bring back a unit the host holds out
  Station& s = f.MakeOn(kVmSerialA);
  ASSERT_EQ(PeerCommand("pull-at 0 5000"), "ok");
  ASSERT_TRUE(f.OpenLinkOnRetestRow(kStartRow)) << f.Log();
  ASSERT_TRUE(f.RunToRow(kSwitchRow, 20000)) << f.Log();
  ASSERT_TRUE(f.Failed());
  EXPECT_TRUE(f.FailedWith("USB link failed during test")) << f.FailureText();
  EXPECT_GE(s.Run.Board.LinkCheckExpected, 4500) << "nine batches echoed before the pull";
  EXPECT_LT(s.Run.Board.LinkCheckExpected, 20500);
  // The ladder looked for it: only the other unit was there.
  EXPECT_NE(f.Log().find("USB: Serial number <VMB0002> not <VMA0001>\nKelpa not found"),
            std::string::npos)
      << f.Log();

  // Plugged in again: found, and the link stages pass.
  ASSERT_EQ(PeerCommand("plug 0"), "ok");
  ASSERT_TRUE(WaitForUnits(2, 20));
  VmStation again;
  again.MakeOn(kVmSerialA);
  ASSERT_TRUE(again.OpenLinkOnRetestRow(kStartRow)) << again.Log();
  ASSERT_TRUE(again.RunToRow(kSwitchRow, 20000)) << again.Log();
  EXPECT_FALSE(again.Failed()) << again.FailureText();
  EXPECT_EQ(again.station->Run.Board.LinkCheckExpected, 20500);
}

}  // namespace
