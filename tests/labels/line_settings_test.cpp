/*
 * Feeds settings text to ParseLineSettings and checks the values read, the defaults for absent
 * keys and the exact message for malformed input; the last test goes through ReadLineSettings and
 * a real file. A result holds Settings or an Error, and for an absent file neither.
 */
#include "labels/line_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

TEST(LineSettingsTest, EveryKeyIsRead) {
  // The text also mixes what an editor may leave behind: a byte order mark, both kinds of line
  // ending, a comment after a value and spaces around the x of a size.
  const auto read = ParseLineSettings(
      "\xEF\xBB\xBF# the line's printer\n"
      "printer = zpl\r\n"
      "address = 10.0.0.7:6101\n"
      "serial label size = 2.25 x 1.25\n"
      "reject tag size = 4x2\n"
      "dpi = 300\n"
      "barcode = datamatrix   # the line's scanners read it\n"
      "print = on request\n"
      "sign in = on\n"
      "sign in idle minutes = 15\n");
  ASSERT_TRUE(read.Settings) << read.Error;
  const LineSettings& s = *read.Settings;
  EXPECT_EQ(s.Printer, PrinterKind::Zpl);
  EXPECT_EQ(s.Host, "10.0.0.7");
  EXPECT_EQ(s.Port, 6101);
  // Sizes are kept in whole thousandths of an inch, so 2.25 becomes 2250.
  EXPECT_EQ(s.SerialSize.WidthMils, 2250);
  EXPECT_EQ(s.SerialSize.HeightMils, 1250);
  // The single dpi key applies to both label sizes.
  EXPECT_EQ(s.SerialSize.Dpi, 300);
  EXPECT_EQ(s.RejectSize.WidthMils, 4000);
  EXPECT_EQ(s.RejectSize.Dpi, 300);
  EXPECT_EQ(s.Barcode, Symbology::DataMatrix);
  EXPECT_FALSE(s.PrintAtVerdict);
  EXPECT_TRUE(s.SignIn);
  EXPECT_EQ(s.SignInIdleMinutes, 15);
}

TEST(LineSettingsTest, DefaultsAreCode128AtTheVerdictWithoutSignIn) {
  const auto read = ParseLineSettings("printer = pdf\nfolder = labels\n");
  ASSERT_TRUE(read.Settings) << read.Error;
  EXPECT_EQ(read.Settings->Barcode, Symbology::Code128);
  EXPECT_TRUE(read.Settings->PrintAtVerdict);
  EXPECT_FALSE(read.Settings->SignIn);
  EXPECT_EQ(read.Settings->Port, 9100);
  // 406 dots are 2 inches at 203 dpi.
  EXPECT_EQ(read.Settings->SerialSize.WidthDots(), 406);
}

TEST(LineSettingsTest, MalformedFileNamesLineAndReason) {
  struct Case {
    const char* Text;
    const char* Error;
  };
  // An error in a line carries its number, counted from 1 with blank lines included. A setting
  // that the file as a whole lacks is told without a line.
  const Case cases[] = {
      {"printer = zpl\naddress = printer1\nbarcode = qr\n",
       "Line.cfg line 3: the barcode is code128 or datamatrix"},
      {"printer = laser\n", "Line.cfg line 1: the printer is none, zpl, system or pdf"},
      {"\n\nprinter zpl\n", "Line.cfg line 3: not \"key = value\""},
      {"colour = red\n", "Line.cfg line 1: unknown key \"colour\""},
      {"address = host:99999\n", "Line.cfg line 1: the port is a number from 1 to 65535"},
      {"serial label size = 2\n",
       "Line.cfg line 1: a size is WIDTHxHEIGHT in inches, at least 0.5"},
      {"reject tag size = 0.1x1\n",
       "Line.cfg line 1: a size is WIDTHxHEIGHT in inches, at least 0.5"},
      {"dpi = 72\n", "Line.cfg line 1: the dpi is a number from 100 to 1200"},
      {"printer = zpl\n", "Line.cfg: a zpl printer needs an address"},
      {"printer = pdf\n", "Line.cfg: a pdf printer needs a folder"},
  };
  for (const Case& c : cases) {
    const auto read = ParseLineSettings(c.Text);
    EXPECT_FALSE(read.Settings) << c.Text;
    EXPECT_EQ(read.Error, c.Error) << c.Text;
  }
}

TEST(LineSettingsTest, AbsentFileIsNoSettingsAndNoError) {
  const auto folder = std::filesystem::temp_directory_path() / "line-settings-test";
  std::filesystem::create_directories(folder);
  // A file left by an earlier run would make the absent case fail.
  std::filesystem::remove(folder / kLineSettingsFile);
  const std::string name = folder.string() + "/";
  auto read = ReadLineSettings(name);
  EXPECT_FALSE(read.Settings);
  EXPECT_EQ(read.Error, "");
  FILE* file = std::fopen((folder / kLineSettingsFile).string().c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("printer = system\nprinter name = Office Laser\n", file);
  // Closing writes out the buffered text before it is read back.
  std::fclose(file);
  read = ReadLineSettings(name);
  ASSERT_TRUE(read.Settings) << read.Error;
  // The space inside the value is kept.
  EXPECT_EQ(read.Settings->PrinterName, "Office Laser");
  std::filesystem::remove_all(folder);
}

}  // namespace
