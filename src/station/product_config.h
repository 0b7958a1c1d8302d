// One board variant of the configuration file.
#pragma once

#include <string>

struct ProductConfig {
  std::string PartNumber;
  std::string FirmwareName;
  std::string FirmwarePath;
  std::string ChipSerial;
  bool Is12V = false;
  bool IsLite = false;
};

constexpr int kMaxProductConfigs = 200;  // header row included
