// How a device node is recognised by its first hardware id: by the vendor
// and product id in "USB\Vid_xxxx&Pid_xxxx" (prefix compared without regard
// to case), or, failing that, as a USB device that failed to deliver its
// descriptor (ids compared in exact case).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device_nodes.h"

// The first pass: a USB hardware id carrying these vendor and product ids.
bool HardwareIdMatches(std::u16string_view id, int vendorId, int productId);
// The second pass: "USB\Vid_0000&Pid_0000..." or "USB\DEVICE_DESCRIPTOR_FAILURE...".
bool IsDescriptorFailureId(std::u16string_view id);

struct NodePick {
  NodeFind Result = NodeFind::NotFound;
  size_t Index = 0;  // into the ids, when found
};
// Both passes over the nodes' hardware ids in enumeration order; an empty
// id (one that could not be read) never matches.
NodePick PickDeviceNode(const std::vector<std::u16string>& hardwareIds, int vendorId,
                        int productId);
