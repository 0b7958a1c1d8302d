/*
 * Checks how device ids are matched against a vendor and product id, and how setup error codes
 * become text. Ids are tried in two passes: one for the wanted device, ignoring case, and one for
 * ids that mark a failed descriptor, where case counts. PickDeviceNode combines both over a list,
 * and the second pass counts only when the first finds nothing.
 */
#include "platform/windows/hardware_id.h"

#include <gtest/gtest.h>

#include "platform/windows/setup_error_text.h"

namespace {

TEST(HardwareIdTest, FirstPassMatchesIdsWithThePrefixInAnyCase) {
  struct Case {
    const char16_t* id;
    bool matches;
  };
  const Case cases[] = {
      {u"USB\\Vid_0403&Pid_DE50&Rev_0600", true},
      {u"USB\\VID_0403&PID_DE50&REV_0600", true},
      {u"usb\\vid_0403&pid_de50", true},
      {u"USB\\Vid_0403&Pid_de50", true},
      {u"USB\\Vid_0403&Pid_6001&Rev_0600", false},
      {u"USB\\Vid_0404&Pid_DE50", false},
      {u"FTDIBUS\\Vid_0403+Pid_DE50", false},
      {u"HID\\Vid_0403&Pid_DE50", false},
      {u"USB\\Vid_0403", false},  // no product id
      {u"USB\\Vid_&Pid_DE50", false},
      {u"", false},
  };
  for (const Case& c : cases) {
    // Names the failing id in the output; the ids are plain ASCII, so narrowing each unit to char
    // loses nothing.
    SCOPED_TRACE(std::string(c.id, c.id + std::char_traits<char16_t>::length(c.id)));
    EXPECT_EQ(HardwareIdMatches(c.id, 0x0403, 0xDE50), c.matches);
  }
}

TEST(HardwareIdTest, SecondPassNeedsExactCase) {
  struct Case {
    const char16_t* id;
    bool failure;
  };
  const Case cases[] = {
      {u"USB\\Vid_0000&Pid_0000", true},          {u"USB\\Vid_0000&Pid_0000&Rev_0000", true},
      {u"USB\\DEVICE_DESCRIPTOR_FAILURE", true},  {u"USB\\VID_0000&PID_0000", false},
      {u"USB\\device_descriptor_failure", false}, {u"USB\\Vid_0403&Pid_DE50", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDescriptorFailureId(c.id), c.failure);
}

TEST(HardwareIdTest, PickTakesTheFirstMatchBeforeAnyDescriptorFailure) {
  const std::vector<std::u16string> ids = {u"ACPI\\PNP0A08", u"USB\\DEVICE_DESCRIPTOR_FAILURE", u"",
                                           u"USB\\VID_0403&PID_DE50", u"USB\\Vid_0403&Pid_DE50"};
  NodePick pick = PickDeviceNode(ids, 0x0403, 0xDE50);
  EXPECT_EQ(pick.Result, NodeFind::Matched);
  // Index 3 wins over the descriptor failure at 1 and over the equally good match at 4.
  EXPECT_EQ(pick.Index, 3u);

  pick = PickDeviceNode(ids, 0x0403, 0x6001);
  EXPECT_EQ(pick.Result, NodeFind::DescriptorFailure);
  EXPECT_EQ(pick.Index, 1u);

  // The upper-case VID_0000 id is no descriptor failure, because that pass compares case exactly.
  pick = PickDeviceNode({u"ACPI\\PNP0A08", u"USB\\VID_0000&PID_0000"}, 0x0403, 0x6001);
  EXPECT_EQ(pick.Result, NodeFind::NotFound);
}

TEST(SetupErrorTextTest, SystemTextLosesItsLineBreak) {
  EXPECT_EQ(SetupErrorText(5, "Access is denied.\r\n"), "Access is denied.");
  // For this code the built-in text wins over whatever the system supplies.
  EXPECT_EQ(SetupErrorText(0xE0000235, "whatever\r\n"), "64 bit control not allowed from 32 bit");
  EXPECT_EQ(SetupErrorText(0xE0000235, ""), "64 bit control not allowed from 32 bit");
  EXPECT_EQ(SetupErrorText(1234, ""), "");
}

}  // namespace
