/*
 * Carries out D2XX calls through libftdi and libusb. Listing uses a libusb context of the driver's
 * own, while each opened unit has a separate ftdi context; both sort the units alike, so an index
 * from the listing fits FT_Open. The address of the opened Unit serves as its handle, and later
 * calls look it up among the open units. Received bytes go through Fetch into a queue in the Unit,
 * which FT_Read empties and the status calls count. No lock is taken, so calls on one driver must
 * come one at a time.
 */
#include "platform/linux/libftdi_driver.h"

#include <ftdi.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <tuple>

#include "platform/linux/libftdi_eeprom.h"
#include "platform/linux/libftdi_mapping.h"

using namespace d2xx;
using libftdi_map::FtdiCall;
using libftdi_map::StatusFor;

namespace {

constexpr uint16_t kFtdiVendorId = 0x0403;
constexpr size_t kHostQueueLimit = 65536;  // as the vendor driver's receive buffer
// A multiple of the 64-byte and the 512-byte bulk packet, so that the last packet of a transfer
// cannot run over the end of the buffer, which libusb reports as an overflow.
constexpr int kFetchChunk = 4096;
constexpr int kEepromImageSize = 256;  // the largest EEPROM libftdi reads
// Control transfers (settings, modem status, EEPROM) wait at most this.
constexpr int kReadTimeoutMs = 1000;
// A chip answers every bulk read within its latency period (at most
// 255 ms), with status bytes alone when it holds nothing; a chip that
// holds the read until it times out either has nothing (some chips and
// emulations do so) or has stopped: the modem status poll tells which.
constexpr int kBulkReadTimeoutMs = 300;

// Sorts by bus, then by the chain of hub ports, so ports {2} come before {2, 1} and those before
// {3}. Ports stay the same while a unit keeps its socket; its address may change each time it is
// plugged in.
struct Place {
  uint8_t bus;
  std::vector<uint8_t> ports;
  bool operator<(const Place& other) const {
    return std::tie(bus, ports) < std::tie(other.bus, other.ports);
  }
};

Place PlaceOf(libusb_device* device) {
  uint8_t ports[8];
  const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
  Place place{libusb_get_bus_number(device), {}};
  if (depth > 0) place.ports.assign(ports, ports + depth);
  return place;
}

// One libusb device list; its references are dropped with it.
class DeviceList {
 public:
  explicit DeviceList(libusb_context* usb) { count_ = libusb_get_device_list(usb, &list_); }
  ~DeviceList() {
    if (count_ >= 0) libusb_free_device_list(list_, 1);
  }
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  bool Ok() const { return count_ >= 0; }

  // The devices with the FTDI vendor id, by bus and port path.
  std::vector<libusb_device*> FtdiUnits() const {
    // The pointers handed out are borrowed: the list holds the references, so they must not be
    // used after it is gone unless the device has been opened.
    std::vector<std::pair<Place, libusb_device*>> found;
    for (ssize_t i = 0; i < count_; ++i) {
      libusb_device_descriptor descriptor{};
      if (libusb_get_device_descriptor(list_[i], &descriptor) < 0) continue;
      if (descriptor.idVendor != kFtdiVendorId) continue;
      found.emplace_back(PlaceOf(list_[i]), list_[i]);
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<libusb_device*> units;
    units.reserve(found.size());
    for (const auto& entry : found) units.push_back(entry.second);
    return units;
  }

 private:
  libusb_device** list_ = nullptr;
  ssize_t count_ = -1;
};

// Leaves an empty text when the descriptor has no such string (index 0) or the read fails. The
// text is cut to fit with its closing zero, so a size of 16 holds 15 characters.
void ReadString(libusb_device_handle* handle, uint8_t index, char* text, int size) {
  text[0] = '\0';
  if (index == 0) return;
  if (libusb_get_string_descriptor_ascii(handle, index, reinterpret_cast<unsigned char*>(text),
                                         size) < 0) {
    text[0] = '\0';
  }
}

// The vendor id goes in the upper half: 0x0403 with product 0x6001 gives 0x04036001.
DWORD IdOf(const libusb_device_descriptor& descriptor) {
  return (DWORD{descriptor.idVendor} << 16) | descriptor.idProduct;
}

FT_DEVICE TypeOf(const libusb_device_descriptor& descriptor) {
  return libftdi_map::DeviceTypeFor(
      libftdi_map::ChipTypeFromDescriptor(descriptor.bcdDevice, descriptor.iSerialNumber));
}

}  // namespace

// One open unit. Its texts are read once at opening, so that listing and FT_GetDeviceInfo can give
// them without asking the device again.
struct LibftdiDriver::Unit {
  // Zeroed, so that ftdi_deinit is safe even after a failed ftdi_init.
  ftdi_context ftdi{};
  uint8_t bus = 0;
  uint8_t address = 0;
  FT_DEVICE type = FT_DEVICE_UNKNOWN;
  DWORD id = 0;
  char serial[16] = {};
  char description[64] = {};
  std::deque<uint8_t> received;

  Unit() = default;
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;
  ~Unit() {
    // ftdi_usb_close clears usb_dev, so a unit that FT_Close has already closed is not closed a
    // second time here.
    if (ftdi.usb_dev != nullptr) ftdi_usb_close(&ftdi);
    ftdi_deinit(&ftdi);
  }
};

LibftdiDriver::LibftdiDriver() {
  libusb_context* usb = nullptr;
  const int rc = libusb_init(&usb);
  if (rc < 0) {
    startError_ = std::string("libusb could not start: ") + libusb_strerror(rc);
    return;
  }
  usb_ = usb;
}

LibftdiDriver::~LibftdiDriver() {
  units_.clear();
  if (usb_ != nullptr) libusb_exit(usb_);
}

// The handle is only compared with the open units, not dereferenced, so a null, closed or foreign
// one ends as null here and as FT_INVALID_HANDLE in the callers.
LibftdiDriver::Unit* LibftdiDriver::Find(FT_HANDLE handle) {
  if (handle == nullptr) return nullptr;
  for (const auto& unit : units_) {
    if (unit.get() == handle) return unit.get();
  }
  return nullptr;
}

void LibftdiDriver::Describe(libusb_device* device, FT_DEVICE_LIST_INFO_NODE* node) {
  *node = FT_DEVICE_LIST_INFO_NODE{};
  libusb_device_descriptor descriptor{};
  libusb_get_device_descriptor(device, &descriptor);
  const uint8_t bus = libusb_get_bus_number(device);
  const uint8_t address = libusb_get_device_address(device);
  node->ID = IdOf(descriptor);
  node->Type = TypeOf(descriptor);
  // Bus 1 with address 5 gives 0x10005.
  node->LocId = (DWORD{bus} << 16) | address;

  // A unit this driver holds is described from its saved texts. The claim test further down would
  // find it busy as well, but could not supply ftHandle.
  for (const auto& unit : units_) {
    if (unit->bus == bus && unit->address == address) {
      node->Flags = FT_FLAGS_OPENED;
      node->ftHandle = unit.get();
      std::memcpy(node->SerialNumber, unit->serial, sizeof node->SerialNumber);
      std::memcpy(node->Description, unit->description, sizeof node->Description);
      return;
    }
  }

  // Without access to the device (no udev rule) its texts stay empty and
  // nothing can be said about other users.
  libusb_device_handle* handle = nullptr;
  if (libusb_open(device, &handle) < 0) return;
  ReadString(handle, descriptor.iSerialNumber, node->SerialNumber, sizeof node->SerialNumber);
  ReadString(handle, descriptor.iProduct, node->Description, sizeof node->Description);
  // The kernel's serial driver gives way when the unit is opened; any
  // other holder of the interface does not.
  if (libusb_kernel_driver_active(handle, 0) != 1) {
    const int rc = libusb_claim_interface(handle, 0);
    // Reached only when no kernel driver was reported on the interface. With one attached the
    // claim would be busy too, and a unit that FT_Open can take would be listed as opened.
    if (rc == LIBUSB_ERROR_BUSY) {
      node->Flags = FT_FLAGS_OPENED;
    } else if (rc == 0) {
      // The claim was just a test; the interface is free again for whoever opens the unit next.
      libusb_release_interface(handle, 0);
    }
  }
  libusb_close(handle);
}

// Takes a new snapshot of the attached units into list_. Its positions are the indexes for
// FT_Open, as long as no unit is plugged in or removed in between.
FT_STATUS LibftdiDriver::FT_CreateDeviceInfoList(DWORD* count) {
  if (count == nullptr) return FT_INVALID_PARAMETER;
  *count = 0;
  if (!Started()) return FT_OTHER_ERROR;
  DeviceList devices(usb_);
  if (!devices.Ok()) return FT_IO_ERROR;
  const std::vector<libusb_device*> units = devices.FtdiUnits();
  list_.assign(units.size(), FT_DEVICE_LIST_INFO_NODE{});
  for (size_t i = 0; i < units.size(); ++i) Describe(units[i], &list_[i]);
  listed_ = true;
  *count = static_cast<DWORD>(list_.size());
  return FT_OK;
}

FT_STATUS LibftdiDriver::FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE* list, DWORD* count) {
  if (list == nullptr || count == nullptr) return FT_INVALID_PARAMETER;
  // Copies out the last snapshot without refreshing it, and takes one only if there has been none.
  // count is an output, not the size of the caller's array, which must have room for all the units
  // in the snapshot.
  if (!listed_) {
    const FT_STATUS status = FT_CreateDeviceInfoList(count);
    if (status != FT_OK) return status;
  }
  std::copy(list_.begin(), list_.end(), list);
  *count = static_cast<DWORD>(list_.size());
  return FT_OK;
}

FT_STATUS LibftdiDriver::FT_Open(int index, FT_HANDLE* handle) {
  if (handle == nullptr) return FT_INVALID_PARAMETER;
  *handle = nullptr;
  if (!Started()) return FT_OTHER_ERROR;

  // Owned locally until the very end, so each early return closes and frees whatever has been set
  // up so far.
  auto unit = std::make_unique<Unit>();
  int rc = ftdi_init(&unit->ftdi);
  if (rc < 0) return StatusFor(FtdiCall::Init, rc);
  unit->ftdi.usb_read_timeout = kReadTimeoutMs;

  // The device must come from the context that will open it, hence a second list here. Being
  // declared after the unit, the list is freed before the unit's destructor ends that context.
  DeviceList devices(unit->ftdi.usb_ctx);
  if (!devices.Ok()) return FT_IO_ERROR;
  const std::vector<libusb_device*> units = devices.FtdiUnits();
  if (index < 0 || static_cast<size_t>(index) >= units.size()) return FT_DEVICE_NOT_FOUND;
  libusb_device* device = units[index];
  unit->bus = libusb_get_bus_number(device);
  unit->address = libusb_get_device_address(device);
  // Bus and address together name one attached device, so this refuses a second open of a unit the
  // driver already holds.
  for (const auto& open : units_) {
    if (open->bus == unit->bus && open->address == unit->address) return FT_DEVICE_NOT_OPENED;
  }

  // Claims the first interface, detaching the kernel's serial driver.
  rc = ftdi_usb_open_dev(&unit->ftdi, device);
  if (rc < 0) return StatusFor(FtdiCall::Open, rc);

  libusb_device_descriptor descriptor{};
  libusb_get_device_descriptor(device, &descriptor);
  unit->id = IdOf(descriptor);
  unit->type = TypeOf(descriptor);
  ReadString(unit->ftdi.usb_dev, descriptor.iSerialNumber, unit->serial, sizeof unit->serial);
  ReadString(unit->ftdi.usb_dev, descriptor.iProduct, unit->description, sizeof unit->description);

  *handle = unit.get();
  // Moving the pointer leaves the Unit where it is, so handles stay valid when the vector grows.
  units_.push_back(std::move(unit));
  return FT_OK;
}

// The unit is removed even when closing reports an error, so the handle is invalid afterwards
// either way and bytes not yet read are lost.
FT_STATUS LibftdiDriver::FT_Close(FT_HANDLE handle) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  const int rc = ftdi_usb_close(&unit->ftdi);
  units_.erase(std::find_if(units_.begin(), units_.end(),
                            [unit](const auto& open) { return open.get() == unit; }));
  return StatusFor(FtdiCall::Close, rc);
}

// Any output may be null. The arrays are copied whole, so serialNumber needs room for 16 bytes and
// description for 64, however short the texts are.
FT_STATUS LibftdiDriver::FT_GetDeviceInfo(FT_HANDLE handle, FT_DEVICE* type, DWORD* id,
                                          char* serialNumber, char* description, void*) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  if (type != nullptr) *type = unit->type;
  if (id != nullptr) *id = unit->id;
  if (serialNumber != nullptr) std::memcpy(serialNumber, unit->serial, sizeof unit->serial);
  if (description != nullptr) {
    std::memcpy(description, unit->description, sizeof unit->description);
  }
  return FT_OK;
}

FT_STATUS LibftdiDriver::FT_SetLatencyTimer(FT_HANDLE handle, UCHAR ms) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  return StatusFor(FtdiCall::SetLatency, ftdi_set_latency_timer(&unit->ftdi, ms));
}

FT_STATUS LibftdiDriver::FT_ResetDevice(FT_HANDLE handle) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  // Without this, bytes fetched before the reset would be read later as if they had come after it.
  unit->received.clear();
  return StatusFor(FtdiCall::Reset, ftdi_usb_reset(&unit->ftdi));
}

FT_STATUS LibftdiDriver::FT_SetBaudRate(FT_HANDLE handle, ULONG baud) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  // libftdi takes an int, in which a larger rate would not fit.
  if (baud > static_cast<ULONG>(INT_MAX)) return FT_INVALID_BAUD_RATE;
  return StatusFor(FtdiCall::SetBaudRate, ftdi_set_baudrate(&unit->ftdi, static_cast<int>(baud)));
}

FT_STATUS LibftdiDriver::FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength,
                                                   UCHAR stopBits, UCHAR parity) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  // Settings without a libftdi counterpart give no value and are refused before anything is sent
  // to the chip.
  const auto line = libftdi_map::LineSettingsFor(wordLength, stopBits, parity);
  if (!line) return FT_INVALID_PARAMETER;
  return StatusFor(FtdiCall::SetLineProperty,
                   ftdi_set_line_property(&unit->ftdi, line->bits, line->stopBits, line->parity));
}

FT_STATUS LibftdiDriver::FT_SetFlowControl(FT_HANDLE handle, USHORT flow, UCHAR xon, UCHAR xoff) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  const auto control = libftdi_map::FlowControlFor(flow);
  if (!control) return FT_INVALID_PARAMETER;
  // The xon and xoff characters matter only for software flow control; the other modes ignore
  // them.
  const int rc = control->xonXoff ? ftdi_setflowctrl_xonxoff(&unit->ftdi, xon, xoff)
                                  : ftdi_setflowctrl(&unit->ftdi, control->mode);
  return StatusFor(FtdiCall::SetFlowControl, rc);
}

FT_STATUS LibftdiDriver::FT_SetChars(FT_HANDLE handle, UCHAR event, UCHAR eventEnable, UCHAR error,
                                     UCHAR errorEnable) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  // The event character is set first, so when the error character then fails the new event
  // character stays in force.
  const FT_STATUS status =
      StatusFor(FtdiCall::SetEventChar, ftdi_set_event_char(&unit->ftdi, event, eventEnable));
  if (status != FT_OK) return status;
  return StatusFor(FtdiCall::SetErrorChar, ftdi_set_error_char(&unit->ftdi, error, errorEnable));
}

FT_STATUS LibftdiDriver::FT_Purge(FT_HANDLE handle, ULONG mask) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  // Received bytes wait in two places, the queue here and the chip with libftdi's own buffer, and
  // both must be emptied. A failure here returns before the transmit side is purged.
  if (mask & FT_PURGE_RX) {
    unit->received.clear();
    const FT_STATUS status = StatusFor(FtdiCall::Purge, ftdi_tciflush(&unit->ftdi));
    if (status != FT_OK) return status;
  }
  if (mask & FT_PURGE_TX) return StatusFor(FtdiCall::Purge, ftdi_tcoflush(&unit->ftdi));
  return FT_OK;
}

// One bulk read, not ftdi_read_data: that one reads on until the chip
// answers with status bytes alone, and a chip that holds an empty read
// until it times out would make it drop what the earlier reads brought.
FT_STATUS LibftdiDriver::Fetch(Unit& unit, int* fetched) {
  *fetched = 0;
  // A full queue counts as success with nothing fetched, and the data waits in the chip. The test
  // comes before the read, so a queue of 65535 bytes still takes one more chunk and may end up
  // somewhat over the limit.
  if (unit.received.size() >= kHostQueueLimit) return FT_OK;
  unsigned char chunk[kFetchChunk];
  int length = 0;
  // libftdi names its endpoints from the chip's side: out_ep is the one the host reads from.
  const int rc =
      libusb_bulk_transfer(unit.ftdi.usb_dev, static_cast<unsigned char>(unit.ftdi.out_ep), chunk,
                           sizeof chunk, &length, kBulkReadTimeoutMs);
  // A read that timed out may still have brought bytes, counted in length, so a timeout is no
  // failure yet and those bytes are queued below.
  if (rc < 0 && rc != LIBUSB_ERROR_TIMEOUT) return StatusFor(FtdiCall::Read, rc);
  const size_t before = unit.received.size();
  libftdi_map::AppendSerialData(chunk, length, static_cast<int>(unit.ftdi.max_packet_size),
                                &unit.received);
  *fetched = static_cast<int>(unit.received.size() - before);
  if (rc == LIBUSB_ERROR_TIMEOUT && length == 0) {
    // Nothing waiting, if the unit still answers at all.
    unsigned short modem = 0;
    return StatusFor(FtdiCall::PollModemStatus, ftdi_poll_modem_status(&unit.ftdi, &modem));
  }
  return FT_OK;
}

FT_STATUS LibftdiDriver::FT_GetStatus(FT_HANDLE handle, DWORD* rxBytes, DWORD* txBytes,
                                      DWORD* eventStatus) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  // The modem status query is what tells a unit that has gone from one
  // that merely has nothing to say.
  unsigned short modem = 0;
  FT_STATUS status =
      StatusFor(FtdiCall::PollModemStatus, ftdi_poll_modem_status(&unit->ftdi, &modem));
  if (status != FT_OK) return status;
  int fetched = 0;
  status = Fetch(*unit, &fetched);
  if (status != FT_OK) return status;
  if (rxBytes != nullptr) *rxBytes = static_cast<DWORD>(unit->received.size());
  // Unsent bytes and events are not tracked, so both are reported as zero.
  if (txBytes != nullptr) *txBytes = 0;
  if (eventStatus != nullptr) *eventStatus = 0;
  return FT_OK;
}

// Does one Fetch and then counts the whole queue, including bytes left from earlier calls. On
// failure rxBytes is not written.
FT_STATUS LibftdiDriver::FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  if (rxBytes == nullptr) return FT_INVALID_PARAMETER;
  int fetched = 0;
  const FT_STATUS status = Fetch(*unit, &fetched);
  if (status != FT_OK) return status;
  *rxBytes = static_cast<DWORD>(unit->received.size());
  return FT_OK;
}

// Serves the queue first and fetches only while bytes are still wanted, stopping at the first
// fetch that brings nothing, so it does not wait for the full amount. With 10 asked for, 4 queued,
// then fetches of 3 and 0, it returns 7 and FT_OK. A request for 0 bytes causes no USB traffic.
FT_STATUS LibftdiDriver::FT_Read(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  if (read == nullptr || (buffer == nullptr && toRead > 0)) return FT_INVALID_PARAMETER;
  auto* out = static_cast<uint8_t*>(buffer);
  DWORD served = 0;
  for (;;) {
    const size_t take = std::min<size_t>(unit->received.size(), toRead - served);
    std::copy_n(unit->received.begin(), take, out + served);
    unit->received.erase(unit->received.begin(), unit->received.begin() + take);
    served += static_cast<DWORD>(take);
    if (served == toRead) break;
    int fetched = 0;
    const FT_STATUS status = Fetch(*unit, &fetched);
    // Bytes already taken are handed over; the fault shows on the next call.
    if (status != FT_OK && served == 0) {
      *read = 0;
      return status;
    }
    if (status != FT_OK || fetched == 0) break;
  }
  *read = served;
  return FT_OK;
}

FT_STATUS LibftdiDriver::FT_Write(FT_HANDLE handle, const void* buffer, DWORD toWrite,
                                  DWORD* written) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  if (written == nullptr || (buffer == nullptr && toWrite > 0)) return FT_INVALID_PARAMETER;
  *written = 0;
  if (toWrite == 0) return FT_OK;
  // libftdi takes the length as an int, so a larger count is refused rather than turned negative.
  if (toWrite > static_cast<DWORD>(INT_MAX)) return FT_INVALID_PARAMETER;
  const int rc = ftdi_write_data(&unit->ftdi, static_cast<const unsigned char*>(buffer),
                                 static_cast<int>(toWrite));
  if (rc < 0) return StatusFor(FtdiCall::Write, rc);
  *written = static_cast<DWORD>(rc);
  return FT_OK;
}

FT_STATUS LibftdiDriver::FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) {
  Unit* unit = Find(handle);
  if (unit == nullptr) return FT_INVALID_HANDLE;
  if (data == nullptr) return FT_INVALID_PARAMETER;
  ftdi_context* ftdi = &unit->ftdi;

  // Chips that record their EEPROM's type keep the one they have.
  int attached = libftdi_map::AttachedEepromChip(ftdi->type, nullptr, 0);
  if (attached != libftdi_map::kUnknownChip) {
    const int rc = ftdi_read_eeprom(ftdi);
    if (rc < 0) return StatusFor(FtdiCall::ReadEeprom, rc);
    unsigned char image[kEepromImageSize] = {};
    ftdi_get_eeprom_buf(ftdi, image, sizeof image);
    attached = libftdi_map::AttachedEepromChip(ftdi->type, image, sizeof image);
  }

  libftdi_map::EepromPlan plan;
  // The plan and the image are both completed before the write, so data refused by either step
  // leaves the EEPROM as it was.
  FT_STATUS status = libftdi_map::EepromPlanFor(*data, ftdi->type, attached, &plan);
  if (status != FT_OK) return status;
  status = BuildEepromImage(ftdi, plan);
  if (status != FT_OK) return status;

  // Writing sets the chip's latency timer as the vendor's tools do;
  // programming should not change how the port then behaves.
  unsigned char latency = 0;
  const bool knowLatency = ftdi_get_latency_timer(ftdi, &latency) == 0;
  status = StatusFor(FtdiCall::WriteEeprom, ftdi_write_eeprom(ftdi));
  // Put back even when the write failed, but only if the old value could be read. The result
  // returned is that of the write alone.
  if (knowLatency) ftdi_set_latency_timer(ftdi, latency);
  return status;
}
