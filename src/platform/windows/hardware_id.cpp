#include "platform/windows/hardware_id.h"

namespace {
constexpr std::u16string_view kUsbPrefix = u"USB\\Vid_";
constexpr size_t kVendorAt = 8;    // length of "USB\Vid_"
constexpr size_t kProductAt = 17;  // length of "USB\Vid_xxxx&Pid_"
constexpr std::u16string_view kNoIds = u"USB\\Vid_0000&Pid_0000";
constexpr std::u16string_view kDescriptorFailure = u"USB\\DEVICE_DESCRIPTOR_FAILURE";

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsWithAnyCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  return true;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The hex number at `at`, up to the first character that is not a hex
// digit; -1 when there is none (so it never equals an id).
long HexAt(std::u16string_view text, size_t at) {
  long value = 0;
  size_t i = at;
  for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
    if (value > 0xFFFFFF) return -1;  // far beyond any USB id
    value = value * 16 + HexDigit(text[i]);
  }
  return i == at ? -1 : value;
}
}  // namespace

bool HardwareIdMatches(std::u16string_view id, int vendorId, int productId) {
  if (!StartsWithAnyCase(id, kUsbPrefix)) return false;
  return HexAt(id, kVendorAt) == vendorId && HexAt(id, kProductAt) == productId;
}

bool IsDescriptorFailureId(std::u16string_view id) {
  return id.starts_with(kNoIds) || id.starts_with(kDescriptorFailure);
}

NodePick PickDeviceNode(const std::vector<std::u16string>& ids, int vendorId, int productId) {
  for (size_t i = 0; i < ids.size(); ++i)
    if (HardwareIdMatches(ids[i], vendorId, productId)) return {NodeFind::Matched, i};
  for (size_t i = 0; i < ids.size(); ++i)
    if (IsDescriptorFailureId(ids[i])) return {NodeFind::DescriptorFailure, i};
  return {};
}
