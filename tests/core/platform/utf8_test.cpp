#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os_account.h"
#include "support/temp_dir.h"

namespace {

std::string Hex(const std::u16string& text) {
  std::string out;
  char unit[8];
  for (char16_t c : text) {
    std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

// Names a station meets: a folder and a user outside any one code page.
TEST(Utf8Test, WellFormedTextGoesBothWaysUnchanged) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"Serial.csv", u"Serial.csv"},
      {"C:\\Pr\xC3\xBC"
       "fplatz \xE5\xBC\xA0\\Station Linie 1",
       u"C:\\Prüfplatz 张\\Station Linie 1"},
      {"Zo\xC3\xAB W\xC3\xB3jcik \xE5\xBC\xA0\xE4\xBC\x9F", u"Zoë Wójcik 张伟"},
      // Outside the basic plane: a surrogate pair.
      {"\xF0\x9D\x84\x9E", u"\xD834\xDD1E"},
      {"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
       u"\x007F\x0080\x07FF\x0800\xFFFF\xDBFF\xDFFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Hex(Utf16FromUtf8(c.utf8)), Hex(c.utf16));
    EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8);
  }
}

TEST(Utf8Test, EachByteThatStartsNoCharacterBecomesOneReplacement) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"a\xFF"
       "b",
       u"a\xFFFD"
       "b"},
      {"\xC0\xAF", u"\xFFFD\xFFFD"},                      // overlong '/'
      {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},            // overlong, three bytes
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // past U+10FFFF
      {"\xE5\xBC", u"\xFFFD\xFFFD"},                      // cut short at the end
      {"\xE5\xBC"
       "x",
       u"\xFFFD\xFFFDx"},       // cut short in the middle
      {"Zo\xEB", u"Zo\xFFFD"},  // Latin-1, not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Hex(Utf16FromUtf8(c.utf8)), Hex(c.utf16));
  }
}

TEST(Utf8Test, LoneSurrogatesBecomeReplacements) {
  EXPECT_EQ(Utf8FromUtf16(u"a\xD834"), "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf8FromUtf16(u"\xDD1E"
                          "b"),
            "\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf8FromUtf16(u"\xD834\xD834\xDD1E"), "\xEF\xBF\xBD\xF0\x9D\x84\x9E");
}

TEST(Utf8Test, CharLengthIsZeroForIllFormedStarts) {
  struct Case {
    const char* text;
    size_t length;
  };
  const Case cases[] = {
      {"a", 1},        {"\xC3\xBC", 2}, {"\xE5\xBC\xA0", 3}, {"\xF0\x9D\x84\x9E", 4}, {"\x80", 0},
      {"\xC1\xBF", 0}, {"\xE5\xBC", 0}, {"\xED\xBF\xBF", 0}, {"\xF5\x80\x80\x80", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utf8CharLength(c.text, 0), c.length);
  }
}

// A file named in UTF-8 is the file the system names with those
// characters: written through one, found and read through the other.
TEST(Utf8Test, FilesNamedInUtf8AreTheSystemsFilesOfThatName) {
  TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string folder = dir.File(
      "Pr\xC3\xBC"
      "fplatz \xE5\xBC\xA0");
  std::error_code ec;
  ASSERT_TRUE(std::filesystem::create_directory(PathFromUtf8(folder), ec)) << ec.message();
  const std::string name = folder + "/Zo\xC3\xAB \xE5\xBC\xA0.csv";

  FILE* out = OpenFileUtf8(name, "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("1,2\r\n", out);
  std::fclose(out);

  // The system's own listing of the folder names it with these characters.
  bool found = false;
  for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(folder), ec)) {
    EXPECT_EQ(entry.path().filename().u16string(), u"Zoë 张.csv");
    EXPECT_EQ(Utf8FromPath(entry.path().filename()), "Zo\xC3\xAB \xE5\xBC\xA0.csv");
    EXPECT_TRUE(std::filesystem::equivalent(entry.path(), PathFromUtf8(name), ec));
    found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(TempDir::Read(name), "1,2\r\n");

  FILE* in = OpenFileUtf8(name, "rb");
  ASSERT_NE(in, nullptr);
  char bytes[8] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, in), 5u);
  std::fclose(in);
  EXPECT_EQ(OpenFileUtf8(folder + "/absent.csv", "rb"), nullptr);
}

TEST(Utf8Test, PathsKeepTheirNamesBothWays) {
  const std::string name =
      "Pr\xC3\xBC"
      "fplatz \xE5\xBC\xA0/Zo\xC3\xAB W\xC3\xB3jcik \xE5\xBC\xA0\xE4\xBC\x9F";
  const std::filesystem::path path = PathFromUtf8(name);
  EXPECT_EQ(path.filename().u16string(), u"Zoë Wójcik 张伟");
  EXPECT_EQ(Utf8FromPath(path), name);
}

// The logged-in account as UTF-8, byte for byte. The Windows run under a
// user named outside the code page names the account it expects.
TEST(OsAccountTest, NamesTheLoggedInUserByteForByte) {
  const std::string expected = EnvironmentUtf8("STATION_EXPECT_OS_ACCOUNT");
  if (expected.empty()) GTEST_SKIP() << "no account named to compare with";
  EXPECT_EQ(OsAccountName(), expected);
}

}  // namespace
