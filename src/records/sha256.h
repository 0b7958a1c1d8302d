// SHA-256 (FIPS 180-4) of a byte string, for the digest of the product
// configuration file a run used: small enough to keep here rather than
// bring a library into every build.
#pragma once

#include <string>

// The 64 lower-case hex digits of the digest of bytes.
std::string Sha256Hex(const std::string& bytes);
