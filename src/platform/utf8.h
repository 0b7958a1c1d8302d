// The station's names and texts are UTF-8 inside; Windows takes and gives
// names in UTF-16 through its wide calls, and its narrow calls go through
// the ANSI code page, which cannot hold every name. Every conversion
// between the two, and every file the station opens by name, goes through
// here.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The length of the well-formed UTF-8 character at text[pos] (no overlong
// forms, no surrogates, nothing past U+10FFFF), or 0.
size_t Utf8CharLength(std::string_view text, size_t pos);

// Each byte that starts no well-formed character becomes U+FFFD; a lone
// surrogate in UTF-16 does too. Nothing is dropped and nothing fails.
std::u16string Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::u16string_view text);

// A path named in UTF-8, and a path's name in UTF-8, on every system (the
// standard library's narrow conversions use the code page on Windows and
// throw on what they cannot convert).
std::filesystem::path PathFromUtf8(const std::string& name);
std::string Utf8FromPath(const std::filesystem::path& path);

// std::fopen for a path named in UTF-8.
FILE* OpenFileUtf8(const std::string& name, const char* mode);

// The program's arguments in UTF-8: on Windows read again from the wide
// command line (argv holds them in the ANSI code page), elsewhere argv.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// An environment variable's value in UTF-8 (on Windows from the wide
// environment: the narrow one is in the ANSI code page); "" when unset.
std::string EnvironmentUtf8(const char* name);

#ifdef _WIN32
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
#endif
