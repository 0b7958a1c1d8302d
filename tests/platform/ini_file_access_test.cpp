/*
 * Tests changing one value in an INI file while the rest of its bytes stay as they were. The first
 * half works on text in memory: IniSetValue returns the new contents, or nullopt when the input
 * cannot be stored, and IniFindValue reads a value back. The second half runs IniFileAccess on
 * real files in a temporary directory, including files whose permissions forbid reading or
 * writing. Those checks run without root's privileges, since root would not be stopped.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/ini_file_access.h"

namespace {

struct SetCase {
  // Becomes part of the test's name, so it may hold only letters and digits.
  const char* name;
  // The whole contents before the write; after holds the whole contents expected, line breaks and
  // blanks included.
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

// A file without line breaks yet gets the system's own.
#ifdef _WIN32
constexpr const char* kNewFileBreak = "\r\n";
#else
constexpr const char* kNewFileBreak = "\n";
#endif

class IniSetValueTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(IniSetValueTest, ChangesOnlyTheNamedKey) {
  const SetCase& c = GetParam();
  std::optional<std::string> out = IniSetValue(c.before, c.section, c.key, c.value);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(*out, c.after);
  // Besides the exact bytes, the value must read back as it was given, even where it had to be
  // stored in quotes.
  EXPECT_EQ(IniFindValue(*out, c.section, c.key), std::string(c.value));
}

// The rules behind the cases: a missing key goes after its section's last line that is not blank,
// a new line takes the line break the file already uses, and the first of two equal keys is the
// one changed. Quotes are added only when a reader would otherwise strip part of the value: "  x "
// with its blanks is stored quoted, and 'a' gets double quotes around its own single ones. A bare
// carriage return also ends a line, so j=2 after k=1 is kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniSetValueTest,
    ::testing::Values(
        SetCase{"EmptyFileGetsSectionAndKey", "", "SETTINGS", "FLASHFile", "a.a37",
                std::string("[SETTINGS]") + kNewFileBreak + "FLASHFile=a.a37" + kNewFileBreak},
        SetCase{"ReplacesTheValueOnly",
                "; tool "
                "settings\r\n[SETTINGS]\r\nBaud=19200\r\nFLASHFile=old.a37\r\nDevice=H8/3664\r\n",
                "SETTINGS", "FLASHFile", "D:\\Data\\K21.a37",
                "; tool "
                "settings\r\n[SETTINGS]\r\nBaud=19200\r\nFLASHFile=D:\\Data\\K21.a37\r\nDevice=H8/"
                "3664\r\n"},
        SetCase{"KeepsTheKeysSpellingAndSpacing", "[settings]\n  flashfile = old.a37   \n",
                "SETTINGS", "FLASHFile", "new.a37", "[settings]\n  flashfile = new.a37\n"},
        SetCase{"SameKeyInAnotherSectionUntouched",
                "[OTHER]\nFLASHFile=x\n[SETTINGS]\nFLASHFile=y\n", "SETTINGS", "FLASHFile", "z",
                "[OTHER]\nFLASHFile=x\n[SETTINGS]\nFLASHFile=z\n"},
        SetCase{"MissingKeyGoesAfterTheSectionsLastLineBeforeBlankLines",
                "[SETTINGS]\r\nBaud=9600\r\n\r\n[RECENTFILE]\r\nRecentFile=s.sfp\r\n", "SETTINGS",
                "FLASHFile", "k.a37",
                "[SETTINGS]\r\nBaud=9600\r\nFLASHFile=k.a37\r\n\r\n[RECENTFILE]\r\nRecentFile=s."
                "sfp\r\n"},
        SetCase{"MissingKeyInLastSectionWithoutFinalBreak", "[SETTINGS]\nBaud=9600", "SETTINGS",
                "FLASHFile", "k.a37", "[SETTINGS]\nBaud=9600\nFLASHFile=k.a37\n"},
        SetCase{"MissingSectionIsAppendedWithTheFilesLineBreaks", "[A]\r\nx=1", "SETTINGS",
                "FLASHFile", "k", "[A]\r\nx=1\r\n[SETTINGS]\r\nFLASHFile=k\r\n"},
        SetCase{"CommentedKeyIsNotTheKey", "[SETTINGS]\n;FLASHFile=old\n", "SETTINGS", "FLASHFile",
                "new", "[SETTINGS]\n;FLASHFile=old\nFLASHFile=new\n"},
        SetCase{"FirstOfDuplicatesIsChanged", "[S]\nk=1\nk=2\n", "S", "k", "3", "[S]\nk=3\nk=2\n"},
        SetCase{"ByteOrderMarkKept", "\xEF\xBB\xBF[S]\nk=1\n", "S", "k", "2",
                "\xEF\xBB\xBF[S]\nk=2\n"},
        SetCase{"EmptyValue", "[S]\nk=1\n", "S", "k", "", "[S]\nk=\n"},
        SetCase{"KeyBeforeAnySectionIsNotInTheSection", "k=1\n[S]\n", "S", "k", "2",
                "k=1\n[S]\nk=2\n"},
        SetCase{"LastLineEndingInABareCr", "[SETTINGS]\nOther=1\r", "SETTINGS", "FLASHFile",
                "k.a37", "[SETTINGS]\nOther=1\rFLASHFile=k.a37\n"},
        SetCase{"BareCrInsideTheKeysLineKeepsWhatFollows", "[S]\nk=1\rj=2\n", "S", "k", "3",
                "[S]\nk=3\rj=2\n"},
        SetCase{"BareCrsOnlyFileGetsBareCrs", "[A]\rx=1\r", "S", "k", "v", "[A]\rx=1\r[S]\rk=v\r"},
        SetCase{"ValueWithOuterBlanksIsQuoted", "[S]\nk=1\n", "S", "k", "  x ",
                "[S]\nk=\"  x \"\n"},
        SetCase{"QuotedValueKeepsItsQuotes", "[S]\n", "S", "k", "'a'", "[S]\nk=\"'a'\"\n"},
        SetCase{"ValueThatAlreadyReadsBackStaysAsWritten", "[S]\nk = \"v\"  \n", "S", "k", "v",
                "[S]\nk = \"v\"  \n"}),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

// A write touches the key's own line only: every other key reads as before,
// and writing the same value again changes nothing.
TEST(IniSetValueTest, OtherKeysUnchangedAndSecondWriteIsANoOp) {
  // Mixes all three kinds of line break, and has the same key in two sections.
  const std::string before = "[SETTINGS]\r\nA=1\rFLASHFile=  old \rB=2\n[X]\r\nFLASHFile=x\r";
  // A plain value, one with outer blanks, one with quotes of its own and an empty one, so that
  // both the quoted and the unquoted way of storing are used.
  for (const char* value : {"new.a37", "  padded  ", "\"quoted\"", ""}) {
    // Adds the value to any failure message from this round of the loop.
    SCOPED_TRACE(value);
    const std::optional<std::string> once = IniSetValue(before, "SETTINGS", "FLASHFile", value);
    ASSERT_TRUE(once.has_value());
    EXPECT_EQ(IniFindValue(*once, "SETTINGS", "FLASHFile"), std::string(value));
    EXPECT_EQ(IniFindValue(*once, "SETTINGS", "A"), "1");
    EXPECT_EQ(IniFindValue(*once, "SETTINGS", "B"), "2");
    EXPECT_EQ(IniFindValue(*once, "X", "FLASHFile"), "x");
    // Compares the whole contents, so a second write may not add quotes, blanks or another line.
    EXPECT_EQ(IniSetValue(*once, "SETTINGS", "FLASHFile", value), once);
  }
}

TEST(IniFindValueTest, ReadsAsIniReadersDo) {
  const std::string ini =
      "[RECENTFILE]\r\n"
      "RecentFile = \"C:\\My Jobs\\h8.sfp\" \r\n"
      "Empty=\r\n"
      "[Other]\r\n"
      "Key=other\r\n";
  // Section and key match whatever their case. The blanks around the equals sign and after the
  // closing quote are dropped, and so are the quotes, but the blank inside the path stays.
  EXPECT_EQ(IniFindValue(ini, "recentfile", "RECENTFILE"), "C:\\My Jobs\\h8.sfp");
  // A key with nothing after the equals sign gives an empty string; nullopt is kept for a key that
  // is not there.
  EXPECT_EQ(IniFindValue(ini, "RECENTFILE", "Empty"), "");
  // Key stands only in the next section, so the search must end where RECENTFILE does.
  EXPECT_EQ(IniFindValue(ini, "RECENTFILE", "Key"), std::nullopt);
  EXPECT_EQ(IniFindValue(ini, "Missing", "Key"), std::nullopt);
}

TEST(IniSetValueTest, RefusesWhatCannotBeStoredOnOneLine) {
  // Written as it is, this value would add a section and a key of its own to the file.
  EXPECT_EQ(IniSetValue("", "S", "k", "a.a37\r\n[SETTINGS]\r\nFLASHFile=evil"), std::nullopt);
  // The line k=v=x would read back as key k with the value v=x, so a key may not contain an equals
  // sign. A closing bracket would likewise end the section name early.
  EXPECT_EQ(IniSetValue("", "S", "k=v", "x"), std::nullopt);
  EXPECT_EQ(IniSetValue("", "S]", "k", "x"), std::nullopt);
  EXPECT_EQ(IniSetValue("", "S", "", "x"), std::nullopt);
  EXPECT_EQ(IniSetValue("", "S", "k\n", "x"), std::nullopt);
}

// Gives each test a fresh directory, helpers that read and write raw bytes, and a way to run a
// check without root's privileges.
class IniFileAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number and the test's name keep runs at the same time out of each other's
    // directory.
    dir = std::filesystem::temp_directory_path() /
          ("ini_test_" + std::to_string(std::random_device{}()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // Removing the entries needs write and search permission on the directory itself.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
    std::filesystem::remove_all(dir);
  }
  std::string Path(const char* name) const { return (dir / name).string(); }
  static std::string Slurp(const std::string& path) {
    // Binary mode keeps Windows from translating line breaks, which the byte comparisons depend
    // on.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Put(const std::string& path, const std::string& data) {
    // The temporary stream is closed at the end of the statement, so the data is in the file
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << data;
  }
  // Runs check as an ordinary user: root may write anywhere, so as root it
  // runs in a child process that has given up its privileges.
  bool AsOrdinaryUser(const std::function<bool()>& check) {
#ifdef _WIN32
    return check();
#else
    if (::geteuid() != 0) return check();
    // The child will be another user. With the directory open to it, a refusal has to come from
    // the permissions of the file under test.
    std::filesystem::permissions(dir, std::filesystem::perms::all);
    // The child works on a copy of the process, so only its exit status comes back. A check must
    // therefore return its result; an EXPECT failing inside it would not reach the parent.
    pid_t child = ::fork();
    if (child == 0) {
      // The group goes first, because after setuid the process no longer has the right to change
      // it. If either call fails, check is not run and the child reports failure. It then leaves
      // through _exit, which skips the exit handlers and buffered output copied from the parent.
      bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && check();
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal counts as a failed check too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
  }

  std::filesystem::path dir;
  IniFileAccess ini;
};

TEST_F(IniFileAccessTest, MissingFileGivesTheFallbackAndIsCreatedOnWrite) {
  const std::string p = Path("FLASHSimpleSettings.sfp");
  EXPECT_EQ(ini.ReadString(p, "SETTINGS", "FLASHFile", "none"), "none");
  EXPECT_TRUE(ini.WriteString(p, "SETTINGS", "FLASHFile", "/data/K21.a37"));
  EXPECT_EQ(ini.ReadString(p, "SETTINGS", "FLASHFile", "none"), "/data/K21.a37");
}

TEST_F(IniFileAccessTest, WriteKeepsEveryOtherByte) {
  const std::string p = Path("tool.sfp");
  const std::string before =
      "[SETTINGS]\r\nBaud=9600\r\nFLASHFile=a.a37\r\n\r\n[Device]\r\nName=H8\r\n";
  Put(p, before);
  ASSERT_TRUE(ini.WriteString(p, "SETTINGS", "FLASHFile", "b.a37"));
  // The whole file is compared, so the blank line and the Windows line breaks have to survive as
  // well.
  EXPECT_EQ(Slurp(p), "[SETTINGS]\r\nBaud=9600\r\nFLASHFile=b.a37\r\n\r\n[Device]\r\nName=H8\r\n");
}

TEST_F(IniFileAccessTest, WriteIntoAMissingDirectoryFails) {
  // A missing file is created, but not the directories above it.
  EXPECT_FALSE(ini.WriteString(Path("no/such/dir.sfp"), "SETTINGS", "FLASHFile", "x"));
}

TEST_F(IniFileAccessTest, ReadOnlyFileIsNotWrittenAndSaysSo) {
#ifdef _WIN32
  // Wine keeps the read-only attribute as the file's Unix permissions,
  // which do not stop root, the test command's user.
  if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version"))
    GTEST_SKIP() << "Wine: Unix permissions stand for the read-only attribute";
#endif
  const std::string p = Path("ro.sfp");
  Put(p, "[SETTINGS]\nFLASHFile=old.a37\n");
  std::filesystem::permissions(p, std::filesystem::perms::owner_read |
                                      std::filesystem::perms::group_read |
                                      std::filesystem::perms::others_read);
  // Both halves must hold: the write reports failure, and the old value can still be read.
  EXPECT_TRUE(AsOrdinaryUser([&] {
    return !ini.WriteString(p, "SETTINGS", "FLASHFile", "new.a37") &&
           ini.ReadString(p, "SETTINGS", "FLASHFile", "") == "old.a37";
  }));
  EXPECT_EQ(Slurp(p), "[SETTINGS]\nFLASHFile=old.a37\n");
}

TEST_F(IniFileAccessTest, UnreadableFileIsLeftAlone) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no files that can be written but not read";
#endif
  const std::string p = Path("wo.sfp");
  Put(p, "[SETTINGS]\nOther=1\n");
  // Write permission without read permission. A writer that took the unreadable file for an empty
  // one would replace it and lose the other key.
  std::filesystem::permissions(p, std::filesystem::perms::owner_write |
                                      std::filesystem::perms::group_write |
                                      std::filesystem::perms::others_write);
  EXPECT_TRUE(
      AsOrdinaryUser([&] { return !ini.WriteString(p, "SETTINGS", "FLASHFile", "new.a37"); }));
  EXPECT_EQ(Slurp(p), "[SETTINGS]\nOther=1\n");
}

TEST_F(IniFileAccessTest, PathThatIsADirectoryFails) {
  // A directory can be neither read nor replaced as a file, so the write reports failure and the
  // read gives the fallback.
  EXPECT_FALSE(ini.WriteString(dir.string(), "SETTINGS", "FLASHFile", "x"));
  EXPECT_EQ(ini.ReadString(dir.string(), "SETTINGS", "FLASHFile", "fb"), "fb");
}

}  // namespace
