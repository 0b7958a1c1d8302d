/*
 * Loads real shared libraries through D2xxLibrary: one that does not exist, one that lacks a call,
 * and a complete fake that writes down each call it gets. The fixture opens the fake a second time
 * to reach its journal functions and empties the journal before each test. The tests then make
 * driver calls and compare both the answers and the whole journal text, so an extra, missing or
 * reordered call fails them.
 */
#include "platform/d2xx_loader/d2xx_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace d2xx;

namespace {

TEST(D2xxLibraryTest, MissingLibraryIsNamedAndNothingLoaded) {
  std::string why;
  auto library = D2xxLibrary::Load("libno-such-d2xx-library.so", &why);
  EXPECT_EQ(library, nullptr);
  // The message is checked in two pieces because the text after the colon is followed by wording
  // that is the system's own.
  EXPECT_NE(why.find("D2XX library libno-such-d2xx-library.so not loaded: "), std::string::npos)
      << why;
  EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

TEST(D2xxLibraryTest, LibraryLackingACallIsRefusedByName) {
  std::string why;
  auto library = D2xxLibrary::Load(STATION_PARTIAL_D2XX_LIBRARY, &why);
  EXPECT_EQ(library, nullptr);
  // The whole message is compared, so the refusal has to name this very call.
  EXPECT_EQ(why,
            std::string("D2XX library ") + STATION_PARTIAL_D2XX_LIBRARY + " lacks FT_EE_Program");
}

// Our own driver library, loaded as the vendor's would be; its journal
// shows what reached it.
class LoadedFakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The starting text shows that a successful Load empties the string rather than leaving it as
    // it was.
    std::string why = "unchanged";
    driver_ = D2xxLibrary::Load(STATION_FAKE_D2XX_LIBRARY, &why);
    ASSERT_NE(driver_, nullptr) << why;
    EXPECT_EQ(why, "");
    // The same file loaded again is the same library, with the same state.
    self_ = dlopen(STATION_FAKE_D2XX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(self_, nullptr);
    journal_ = reinterpret_cast<const char* (*)()>(dlsym(self_, "FakeD2xxJournal"));
    auto clear = reinterpret_cast<void (*)()>(dlsym(self_, "FakeD2xxClearJournal"));
    ASSERT_NE(journal_, nullptr);
    ASSERT_NE(clear, nullptr);
    // Drops whatever was written before the test, so each expected journal starts with the test's
    // own first call.
    clear();
  }
  void TearDown() override {
    // Runs even when SetUp stopped at a failed ASSERT, hence the null check. It gives back the
    // reference SetUp took with dlopen.
    if (self_ != nullptr) dlclose(self_);
  }

  std::unique_ptr<D2xxLibrary> driver_;
  void* self_ = nullptr;
  // Points into the library's code, so it may be called only while the library stays loaded.
  const char* (*journal_)() = nullptr;
};

TEST_F(LoadedFakeTest, ListAndOpenReachTheLibrary) {
  DWORD count = 0;
  ASSERT_EQ(driver_->FT_CreateDeviceInfoList(&count), FT_OK);
  EXPECT_EQ(count, 2u);
  FT_DEVICE_LIST_INFO_NODE list[100] = {};
  // count still holds the 2 from the call before, well within the 100 entries of the array.
  ASSERT_EQ(driver_->FT_GetDeviceInfoList(list, &count), FT_OK);
  EXPECT_EQ(list[0].ID, 0x0403DE50u);
  EXPECT_STREQ(list[0].Description, "Kelpa");
  // The mask leaves other flag bits out of the comparison.
  EXPECT_EQ(list[1].Flags & FT_FLAGS_OPENED, FT_FLAGS_OPENED);
  EXPECT_STREQ(list[1].SerialNumber, "FAKE0002");

  FT_HANDLE handle = nullptr;
  // A refused open is still written to the journal, as Open(7) below.
  EXPECT_EQ(driver_->FT_Open(7, &handle), FT_DEVICE_NOT_FOUND);
  ASSERT_EQ(driver_->FT_Open(0, &handle), FT_OK);
  FT_DEVICE type = 99;
  DWORD id = 0;
  char serial[16] = {};
  char description[64] = {};
  ASSERT_EQ(driver_->FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr), FT_OK);
  EXPECT_EQ(type, FT_DEVICE_232R);
  EXPECT_STREQ(serial, "FAKE0001");
  EXPECT_EQ(driver_->FT_Close(handle), FT_OK);
  EXPECT_STREQ(journal_(),
               "CreateDeviceInfoList;GetDeviceInfoList;Open(7);Open(0);GetDeviceInfo(0);Close(0);");
}

TEST_F(LoadedFakeTest, EveryLineCallPassesItsArgumentsInOrder) {
  FT_HANDLE handle = nullptr;
  ASSERT_EQ(driver_->FT_Open(1, &handle), FT_OK);
  EXPECT_EQ(driver_->FT_SetLatencyTimer(handle, 16), FT_OK);
  EXPECT_EQ(driver_->FT_ResetDevice(handle), FT_OK);
  EXPECT_EQ(driver_->FT_SetBaudRate(handle, 9600), FT_OK);
  EXPECT_EQ(driver_->FT_SetBaudRate(handle, 0), FT_INVALID_BAUD_RATE);
  // The arguments all differ, so two of them passed in the wrong order would show in the journal.
  // The same holds for the flow control and character calls that follow.
  EXPECT_EQ(driver_->FT_SetDataCharacteristics(handle, 8, 2, 1), FT_OK);
  EXPECT_EQ(driver_->FT_SetFlowControl(handle, 0x400, 17, 19), FT_OK);
  EXPECT_EQ(driver_->FT_SetChars(handle, 1, 2, 3, 4), FT_OK);

  const uint8_t frame[6] = {0x09, 0xE0, 1, 2, 3, 4};
  DWORD written = 0;
  ASSERT_EQ(driver_->FT_Write(handle, frame, sizeof frame, &written), FT_OK);
  EXPECT_EQ(written, 6u);
  DWORD rx = 0, tx = 9, event = 9;
  ASSERT_EQ(driver_->FT_GetStatus(handle, &rx, &tx, &event), FT_OK);
  // The fake queues written bytes as received ones: 6 written, 6 waiting.
  EXPECT_EQ(rx, 6u);
  ASSERT_EQ(driver_->FT_GetQueueStatus(handle, &rx), FT_OK);
  EXPECT_EQ(rx, 6u);
  uint8_t echoed[6] = {};
  DWORD read = 0;
  // Takes 4 of the 6 bytes and leaves 2, so the purge that follows has something to drop before
  // the queue reads 0.
  ASSERT_EQ(driver_->FT_Read(handle, echoed, 4, &read), FT_OK);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(std::memcmp(echoed, frame, 4), 0);
  EXPECT_EQ(driver_->FT_Purge(handle, FT_PURGE_RX | FT_PURGE_TX), FT_OK);
  ASSERT_EQ(driver_->FT_GetQueueStatus(handle, &rx), FT_OK);
  EXPECT_EQ(rx, 0u);

  // Numbers appear in decimal here: flow control 0x400 as 1024, and the two purge flags, 1 and 2,
  // together as 3.
  EXPECT_STREQ(journal_(),
               "Open(1);SetLatencyTimer(1,16);ResetDevice(1);SetBaudRate(1,9600);"
               "SetBaudRate(1,0);SetDataCharacteristics(1,8,2,1);SetFlowControl(1,1024,17,19);"
               "SetChars(1,1,2,3,4);Write(1,6);GetStatus(1);GetQueueStatus(1);Read(1,4);"
               "Purge(1,3);GetQueueStatus(1);");
}

TEST_F(LoadedFakeTest, ProgramRecordReachesTheLibrary) {
  FT_HANDLE handle = nullptr;
  ASSERT_EQ(driver_->FT_Open(0, &handle), FT_OK);
  // Arrays rather than literals, because the structure takes pointers to writable characters.
  char description[] = "Kelpa";
  char serial[] = "KP000042";
  FT_PROGRAM_DATA data{};
  data.Signature2 = 0xFFFFFFFF;
  data.Version = 2;
  data.VendorId = 0x0403;
  data.ProductId = 0xDE50;
  data.Description = description;
  data.SerialNumber = serial;
  EXPECT_EQ(driver_->FT_EE_Program(handle, &data), FT_OK);
  // The null handle is refused by the library and not by the loader: the call still reaches the
  // journal, with unit -1.
  EXPECT_EQ(driver_->FT_EE_Program(nullptr, &data), FT_INVALID_HANDLE);
  // The vendor and product numbers are written as four hex digits, so 0x0403 reads 0403 and 0xDE50
  // reads de50.
  EXPECT_STREQ(journal_(),
               "Open(0);EE_Program(0,0403,de50,Kelpa,KP000042);"
               "EE_Program(-1,0403,de50,Kelpa,KP000042);");
}

}  // namespace
