// What a record's text may be once it leaves the station: valid UTF-8 (the
// line's server refuses anything else) and short enough for the server's
// indexes. The station's own texts are 8-bit strings read the way its
// windows read them (the system's code page), so a product file written in
// another encoding still reads the same in a record as on the screen.
#pragma once

#include <cstddef>
#include <string>

#include "records/run_record.h"

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& text);

// The station's text as UTF-8: valid UTF-8 as it is; anything else decoded
// as the station's windows decode it (the ANSI code page on Windows, a
// UTF-8 locale elsewhere), each byte that is not text becoming U+FFFD.
std::string StationTextAsUtf8(const std::string& text);

// At most maxBytes of valid UTF-8, cut at a character and ending in "…"
// when it was longer, so a cut value is visibly cut.
std::string CappedUtf8(const std::string& text, size_t maxBytes);

// The longest value a column that a server index covers may hold, and a
// failure's label (indexed with its verdict): well under the server's
// index row size (about 2.7 kB).
constexpr size_t kIndexedTextBytes = 256;
constexpr size_t kLabelTextBytes = 1024;

// The record as it is stored anywhere: every text valid UTF-8, indexed
// fields capped.
RunRecord RecordForStorage(const RunRecord& record);
