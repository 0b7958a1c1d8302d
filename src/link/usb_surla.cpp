/*
 * Packs outgoing frames into a buffer that Flush writes in one go, and reassembles incoming bytes
 * into frames for Handler. The partial frame and its count live in the object, so a frame split
 * over two reads or two polls is still completed. Idle answers raised by Poll are only queued and
 * wait for a flush.
 */
#include "link/usb_surla.h"

#include "diag/diag_log.h"
#include "link/codes.h"
#include "usb/usb_access.h"

USBSurla::USBSurla(USBAccess& port, DiagLog& diag) : port_(port), diag_(diag) {}

void USBSurla::QueueFrame(uint16_t code, uint32_t value) {
  transmit_[fill_++] = static_cast<uint8_t>(code);
  transmit_[fill_++] = static_cast<uint8_t>(code >> 8);
  for (int shift = 0; shift < 32; shift += 8)
    transmit_[fill_++] = static_cast<uint8_t>(value >> shift);
  // The size is a multiple of six, so frame 2048 fills the buffer exactly and it is emptied before
  // another could overrun it.
  if (fill_ >= kTransmitSize) {
    diag_.DiagPrintf(" ******   Buffer overflow ******");
    Flush();
  }
}

int32_t USBSurla::Flush() {
  if (fill_ == 0) return 0;
  bool written = port_.Write(transmit_, fill_);
  fill_ = 0;  // queued frames are never retried
  if (written) return 0;
  diag_.DiagPrintf("PC: USB Write Failed");
  return -1;
}

int USBSurla::Poll() {
  int n = port_.Read(receive_, kReceiveSize);
  while (n > 0) {
    bool idleQueued = false;
    for (int i = 0; i < n; ++i) {
      uint8_t b = receive_[i];
      // 0xFF means idle only between frames; inside one it is data.
      if (count_ == 0 && b == 0xFF) {
        // Answer idle bytes once per read, and only near its start.
        if (i < 6 && !idleQueued) {
          QueueFrame(link_code::Idle, link_code::IdleValue);
          idleQueued = true;
        }
        continue;
      }
      frame_[count_++] = b;
      if (count_ == 6) {
        count_ = 0;
        uint16_t code = static_cast<uint16_t>(frame_[0] | frame_[1] << 8);
        uint32_t value = static_cast<uint32_t>(frame_[2]) | static_cast<uint32_t>(frame_[3]) << 8 |
                         static_cast<uint32_t>(frame_[4]) << 16 |
                         static_cast<uint32_t>(frame_[5]) << 24;
        // A link polled before its owner gave it a handler drops the frame
        // rather than calling nothing.
        if (Handler) Handler(code, value);
      }
    }
    n = port_.Read(receive_, kReceiveSize);
  }
  return n >= 0 ? 1 : 0;
}
