// The CSV field reader and the product configuration loader on any bytes:
// the reader always reaches the end, every field is trimmed text without
// quotes or control characters, and the loader never fills more than the
// table or offers anything but the rows it accepted.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "memory_file.h"
#include "station/product_config_loader.h"
#include "station/read_csv.h"
#include "support/station_fixture.h"

namespace {
void CheckReader(const uint8_t* data, size_t size) {
  const int fd = MemoryFile(data, size);
  if (fd < 0) return;
  ReadCSV reader(fd);
  FUZZ_REQUIRE(!reader.AtEnd);
  size_t reads = 0;
  while (!reader.AtEnd) {
    reader.ReadField();
    FUZZ_REQUIRE(++reads <= size + 1);  // every read takes at least one byte
    const std::string& f = reader.Field;
    for (char c : f) FUZZ_REQUIRE(static_cast<unsigned char>(c) >= 0x20 && c != '"');
    FUZZ_REQUIRE(f.empty() || (static_cast<unsigned char>(f.front()) > 0x20 &&
                               static_cast<unsigned char>(f.back()) > 0x20));
    FUZZ_REQUIRE(reader.Terminator == ',' || reader.Terminator < 0x20);
    // 0 is also what the terminator holds before any field was read.
    if (reader.Terminator != ',' && reader.Terminator != 0) FUZZ_REQUIRE(reader.LineEnded);
  }
  FUZZ_REQUIRE(!reader.Flaw || (reader.FlawAt >= 0 && static_cast<size_t>(reader.FlawAt) < size));
}

void CheckLoader(const uint8_t* data, size_t size) {
  const int fd = MemoryFile(data, size);
  if (fd < 0) return;
  StationFixture fixture;
  Station& s = fixture.Make();
  s.DataDir = "/nonexistent-data-dir/";
  ReadCSV reader(fd);
  const auto failure = LoadProductConfigs(s, reader);
  FUZZ_REQUIRE(s.ConfigCount >= 0 && s.ConfigCount <= kMaxProductConfigs);
  if (failure) {
    FUZZ_REQUIRE(failure->ExitCode == 1 && failure->Text.rfind("Error in Line ", 0) == 0);
    FUZZ_REQUIRE(fixture.view.ConfigList.empty());
    return;
  }
  const auto& list = fixture.view.ConfigList;
  FUZZ_REQUIRE(static_cast<int>(list.size()) == std::max(0, s.ConfigCount - 1));
  for (size_t i = 0; i < list.size(); ++i) {
    FUZZ_REQUIRE(list[i] == s.ProductConfigs[i + 1].PartNumber);
  }
  if (!list.empty()) {
    SelConfigSelect(s, 0);
    // No image lies in the data directory: only a Lite row stays chosen.
    FUZZ_REQUIRE(s.SelectedConfig == (s.ProductConfigs[1].IsLite ? 1 : 0));
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckReader(data, size);
  CheckLoader(data, size);
  return 0;
}
