// The FTDI driver calls the USB port uses, as one interface with several
// backends (simulated bus, libftdi1, the vendor's driver library loaded at
// run time). Types and status numbers follow the driver's published
// numbering so that logged statuses mean the same on every backend.
#pragma once

#include <cstdint>

namespace d2xx {

using FT_STATUS = uint32_t;
using FT_HANDLE = void*;
using DWORD = uint32_t;
using ULONG = uint32_t;
using USHORT = uint16_t;
using UCHAR = uint8_t;
using FT_DEVICE = uint32_t;

enum : FT_STATUS {
  FT_OK = 0,
  FT_INVALID_HANDLE = 1,
  FT_DEVICE_NOT_FOUND = 2,
  FT_DEVICE_NOT_OPENED = 3,
  FT_IO_ERROR = 4,
  FT_INSUFFICIENT_RESOURCES = 5,
  FT_INVALID_PARAMETER = 6,
  FT_INVALID_BAUD_RATE = 7,
  FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
  FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
  FT_FAILED_TO_WRITE_DEVICE = 10,
  FT_EEPROM_READ_FAILED = 11,
  FT_EEPROM_WRITE_FAILED = 12,
  FT_EEPROM_ERASE_FAILED = 13,
  FT_EEPROM_NOT_PRESENT = 14,
  FT_EEPROM_NOT_PROGRAMMED = 15,
  FT_INVALID_ARGS = 16,
  FT_NOT_SUPPORTED = 17,
  FT_OTHER_ERROR = 18,
};

// Device types as the driver reports them.
enum : FT_DEVICE {
  FT_DEVICE_BM = 0,  // the older chip (revision 3)
  FT_DEVICE_AM = 1,
  FT_DEVICE_100AX = 2,
  FT_DEVICE_UNKNOWN = 3,
  FT_DEVICE_2232C = 4,
  FT_DEVICE_232R = 5,  // the USB-powered revision 4
  FT_DEVICE_2232H = 6,
  FT_DEVICE_4232H = 7,
  FT_DEVICE_232H = 8,
};

constexpr DWORD FT_FLAGS_OPENED = 1;
constexpr ULONG FT_PURGE_RX = 1;
constexpr ULONG FT_PURGE_TX = 2;

// One unit of the driver's unit list.
struct FT_DEVICE_LIST_INFO_NODE {
  ULONG Flags;  // bit 0: open elsewhere
  ULONG Type;
  ULONG ID;  // vendor id << 16 | product id
  DWORD LocId;
  char SerialNumber[16];
  char Description[64];
  FT_HANDLE ftHandle;
};

// The EEPROM program record, fields in the driver's order. Text fields
// point at the caller's texts. Fields this station never sets are kept
// so the record lays out as the driver expects; Reserved pads it to the
// driver's size.
struct FT_PROGRAM_DATA {
  DWORD Signature1;
  DWORD Signature2;
  DWORD Version;
  USHORT VendorId;
  USHORT ProductId;
  char* Manufacturer;
  char* ManufacturerId;
  char* Description;
  char* SerialNumber;
  USHORT MaxPower;
  USHORT PnP;
  USHORT SelfPowered;
  USHORT RemoteWakeup;
  UCHAR Rev4;
  UCHAR IsoIn;
  UCHAR IsoOut;
  UCHAR PullDownEnable;
  UCHAR SerNumEnable;
  UCHAR USBVersionEnable;
  USHORT USBVersion;
  UCHAR Rev5;
  UCHAR IsoInA;
  UCHAR IsoInB;
  UCHAR IsoOutA;
  UCHAR IsoOutB;
  UCHAR PullDownEnable5;
  UCHAR SerNumEnable5;
  UCHAR USBVersionEnable5;
  USHORT USBVersion5;
  UCHAR AIsHighCurrent;
  UCHAR BIsHighCurrent;
  UCHAR IFAIsFifo;
  UCHAR IFAIsFifoTar;
  UCHAR IFAIsFastSer;
  UCHAR AIsVCP;
  UCHAR IFBIsFifo;
  UCHAR IFBIsFifoTar;
  UCHAR IFBIsFastSer;
  UCHAR BIsVCP;
  UCHAR UseExtOsc;
  UCHAR HighDriveIOs;
  UCHAR EndPointSize;
  UCHAR PullDownEnableR;
  UCHAR SerNumEnableR;
  UCHAR InvertTXD;
  UCHAR InvertRXD;
  UCHAR InvertRTS;
  UCHAR InvertCTS;
  UCHAR InvertDTR;
  UCHAR InvertDSR;
  UCHAR InvertDCD;
  UCHAR InvertRI;
  UCHAR Cbus0;
  UCHAR Cbus1;
  UCHAR Cbus2;
  UCHAR Cbus3;
  UCHAR Cbus4;
  UCHAR RIsD2XX;
  UCHAR Reserved[72];  // later chips' fields; always zero here
};

}  // namespace d2xx

// The driver, one method per driver call the station makes. Every call
// returns FT_OK or the status of its failure; on a failure the outputs hold
// nothing the caller may use. A handle is what FT_Open gave and FT_Close
// has not yet taken back; any other handle gives FT_INVALID_HANDLE (null
// included), never a crash. Calls come from one thread.
class FtDriver {
 public:
  using FT_STATUS = d2xx::FT_STATUS;
  using FT_HANDLE = d2xx::FT_HANDLE;
  using DWORD = d2xx::DWORD;
  using ULONG = d2xx::ULONG;
  using USHORT = d2xx::USHORT;
  using UCHAR = d2xx::UCHAR;

  virtual ~FtDriver() = default;
  // Takes a fresh list of the units attached now and sets *count to their
  // number. Later list, open and info calls use this list, by index.
  virtual FT_STATUS FT_CreateDeviceInfoList(DWORD* count) = 0;
  // Copies the list FT_CreateDeviceInfoList took (taking one first if none
  // was taken) into list. On entry *count is the room in list, in nodes;
  // the caller always gives room for at least the count the last
  // FT_CreateDeviceInfoList reported, since the vendor's library and the
  // libftdi1 backend write that many whatever the room (the simulated bus
  // stops at the room). On return *count is the number of nodes written.
  // A unit open in any process has FT_FLAGS_OPENED in its node's Flags.
  virtual FT_STATUS FT_GetDeviceInfoList(d2xx::FT_DEVICE_LIST_INFO_NODE* list, DWORD* count) = 0;
  // Opens the unit at index in the last list into *handle (null on a
  // failure). An index outside the list, or a unit open elsewhere, gives a
  // failure status, not a handle.
  virtual FT_STATUS FT_Open(int index, FT_HANDLE* handle) = 0;
  // Closes the unit; the handle is invalid afterwards, whatever the status.
  virtual FT_STATUS FT_Close(FT_HANDLE handle) = 0;
  // The open unit's chip type, its ID (vendor << 16 | product) and its
  // serial number (room for 16 characters with the '\0') and description
  // (64). Any of the outputs may be null; dummy is always null.
  virtual FT_STATUS FT_GetDeviceInfo(FT_HANDLE handle, d2xx::FT_DEVICE* type, DWORD* id,
                                     char* serialNumber, char* description, void* dummy) = 0;
  // How long the chip holds a part-filled receive buffer, in ms (2..255).
  virtual FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, UCHAR ms) = 0;
  // Resets the chip's serial engine; the port settings must be set again.
  virtual FT_STATUS FT_ResetDevice(FT_HANDLE handle) = 0;
  // The port's speed in bits per second.
  virtual FT_STATUS FT_SetBaudRate(FT_HANDLE handle, ULONG baud) = 0;
  // Word length (7 or 8), stop bits and parity in the driver's numbering
  // (the station asks for 8 bits, 0: one stop bit, 0: no parity).
  virtual FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                              UCHAR parity) = 0;
  // Flow control (the station always asks for none: 0, 0, 0).
  virtual FT_STATUS FT_SetFlowControl(FT_HANDLE handle, USHORT flow, UCHAR xon, UCHAR xoff) = 0;
  // The event and error characters (the station turns both off).
  virtual FT_STATUS FT_SetChars(FT_HANDLE handle, UCHAR event, UCHAR eventEnable, UCHAR error,
                                UCHAR errorEnable) = 0;
  // Drops what waits in the receive (FT_PURGE_RX) and transmit
  // (FT_PURGE_TX) buffers, as mask says.
  virtual FT_STATUS FT_Purge(FT_HANDLE handle, ULONG mask) = 0;
  // Bytes waiting to be read and to be sent, and the event flags. A unit
  // that has left the bus fails here even when it had nothing to say: the
  // port's health check before each write.
  virtual FT_STATUS FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                 DWORD* eventStatus) = 0;
  // Bytes waiting to be read now; a read of up to that many does not wait.
  virtual FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) = 0;
  // Reads up to toRead bytes into buffer and sets *read to the number read
  // (never more than toRead; fewer when fewer come within the driver's
  // read timeout). Bytes read before a failure may be handed over with
  // FT_OK and the failure reported by the next call.
  virtual FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read) = 0;
  // Sends up to toWrite bytes and sets *written to the number taken, which
  // may be fewer than asked (0 from a unit that takes nothing); the caller
  // sends the rest again.
  virtual FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD toWrite,
                             DWORD* written) = 0;
  // Writes the record into the open unit's EEPROM. The texts are only read;
  // a record whose texts do not fit the chip gives a failure status and
  // leaves the EEPROM as it was. The driver loader refuses a library that
  // lacks this call (d2xx_loader/).
  virtual FT_STATUS FT_EE_Program(FT_HANDLE handle, d2xx::FT_PROGRAM_DATA* data) = 0;
};
