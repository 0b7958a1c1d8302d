#include "usb/program_data.h"

#include <cstring>

using d2xx::FT_PROGRAM_DATA;

void FillProgramData(FT_PROGRAM_DATA& data, int vendorId, int productId, const char* description,
                     const char* serialNumber) {
  std::memset(&data, 0, sizeof data);
  data.Signature1 = 0x00000000;
  data.Signature2 = 0xFFFFFFFF;
  data.Version = 2;
  data.VendorId = static_cast<d2xx::USHORT>(vendorId);
  data.ProductId = static_cast<d2xx::USHORT>(productId);
  // The driver takes non-const texts but only reads them.
  data.Manufacturer = const_cast<char*>(kEepromManufacturer);
  data.ManufacturerId = const_cast<char*>(kEepromManufacturerId);
  data.Description = const_cast<char*>(description);
  data.SerialNumber = const_cast<char*>(serialNumber);
  data.MaxPower = 80;
  data.PnP = 0;
  data.SelfPowered = 0;
  data.RemoteWakeup = 1;
  data.Rev4 = 0;
  data.SerNumEnable = 0;
  data.USBVersionEnable = 0;
  data.USBVersion = 0x0110;
  data.IFAIsFifo = 1;
  data.EndPointSize = 64;
  data.SerNumEnableR = 0;
  data.Cbus0 = 3;
  data.Cbus1 = 2;
  data.Cbus2 = 0;
  data.Cbus3 = 1;
  data.Cbus4 = 5;
}

namespace {
class ImageWriter {
 public:
  explicit ImageWriter(std::array<uint8_t, kProgramDataImageSize>& image) : image_(image) {}
  void U8(uint8_t v) { image_[at_++] = v; }
  void U16(uint16_t v) {
    Align(2);
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    Align(4);
    for (int shift = 0; shift < 32; shift += 8) U8(static_cast<uint8_t>(v >> shift));
  }
  void Text(const char* p) { U32(p ? kTextPointerMarker : 0); }
  void Align(size_t n) {
    while (at_ % n) U8(0);
  }
  size_t At() const { return at_; }

 private:
  std::array<uint8_t, kProgramDataImageSize>& image_;
  size_t at_ = 0;
};
}  // namespace

// Field by field in declaration order with the 32-bit alignment rules, so
// the offsets come out as the driver expects whatever this build's pointer
// size is.
std::array<uint8_t, kProgramDataImageSize> ProgramDataImage(const FT_PROGRAM_DATA& d) {
  std::array<uint8_t, kProgramDataImageSize> image{};
  ImageWriter w(image);
  w.U32(d.Signature1);
  w.U32(d.Signature2);
  w.U32(d.Version);
  w.U16(d.VendorId);
  w.U16(d.ProductId);
  w.Text(d.Manufacturer);
  w.Text(d.ManufacturerId);
  w.Text(d.Description);
  w.Text(d.SerialNumber);
  w.U16(d.MaxPower);
  w.U16(d.PnP);
  w.U16(d.SelfPowered);
  w.U16(d.RemoteWakeup);
  for (uint8_t v :
       {d.Rev4, d.IsoIn, d.IsoOut, d.PullDownEnable, d.SerNumEnable, d.USBVersionEnable})
    w.U8(v);
  w.U16(d.USBVersion);
  for (uint8_t v : {d.Rev5, d.IsoInA, d.IsoInB, d.IsoOutA, d.IsoOutB, d.PullDownEnable5,
                    d.SerNumEnable5, d.USBVersionEnable5})
    w.U8(v);
  w.U16(d.USBVersion5);
  for (uint8_t v :
       {d.AIsHighCurrent, d.BIsHighCurrent, d.IFAIsFifo,    d.IFAIsFifoTar,    d.IFAIsFastSer,
        d.AIsVCP,         d.IFBIsFifo,      d.IFBIsFifoTar, d.IFBIsFastSer,    d.BIsVCP,
        d.UseExtOsc,      d.HighDriveIOs,   d.EndPointSize, d.PullDownEnableR, d.SerNumEnableR,
        d.InvertTXD,      d.InvertRXD,      d.InvertRTS,    d.InvertCTS,       d.InvertDTR,
        d.InvertDSR,      d.InvertDCD,      d.InvertRI,     d.Cbus0,           d.Cbus1,
        d.Cbus2,          d.Cbus3,          d.Cbus4,        d.RIsD2XX})
    w.U8(v);
  for (uint8_t v : d.Reserved) w.U8(v);
  w.Align(4);
  return image;
}

static_assert(sizeof(void*) != 4 || sizeof(FT_PROGRAM_DATA) == kProgramDataImageSize,
              "the record must lay out as the 32-bit driver expects");
