// The link's code table: frames the station sends and the replies it knows.
#pragma once

#include <cstdint>

namespace link_code {
constexpr uint16_t Idle = 0xFFFF;
constexpr uint32_t IdleValue = 0xFFFFFFFF;
constexpr uint16_t Enquiry = 0xE003;
constexpr uint16_t SetSerial = 0xE009;
constexpr uint16_t LinkCheck = 0xE00D;
constexpr uint16_t LinkCheckLast = 0xE011;

// Enquiry and request numbers (value of an Enquiry frame); the reply code
// is 0xE000 | number << 2.
constexpr uint32_t Application = 100;
constexpr uint32_t CodeVersion = 101;
constexpr uint32_t CardSelfTest = 102;
constexpr uint32_t SerialNumber = 103;
constexpr uint32_t AcceptorCount = 104;
constexpr uint32_t DispenserCount = 105;
constexpr uint32_t MeterStatus = 106;
constexpr uint32_t SelfTestPassed = 107;    // request, no reply
constexpr uint32_t StartPeripherals = 108;  // request, no reply
constexpr uint32_t Checksum = 109;
constexpr uint32_t Switches = 110;

constexpr uint16_t ReplyCode(uint32_t item) { return static_cast<uint16_t>(0xE000 | (item << 2)); }
constexpr uint16_t Kind(uint16_t code) { return code & 0xE003; }
constexpr uint16_t Index(uint16_t code) { return (code & 0x1FFC) >> 2; }
}  // namespace link_code
