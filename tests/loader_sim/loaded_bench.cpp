// The bench of the loader test program: the simulator library loaded
// through the run-time loader as the vendor's library would be. The
// driver is the loaded library; the bench's own calls are looked up in
// the same loaded file.

#include <cstring>
#include <memory>
#include <string>

#include "loaded_library.h"
#include "platform/absent/absent_hardware.h"
#include "platform/d2xx_loader/d2xx_library.h"
#include "support/sim_bench.h"

namespace {

class LoadedBench : public SimBench {
 public:
  LoadedBench() {
    // All loaded benches share the library's one bench: a second one
    // would reset the first one's under it.
    if (++live_ > 1) ADD_FAILURE() << "only one loaded bench at a time";
    std::string why;
    driver_ = D2xxLibrary::Load(STATION_D2XX_SIM_LIBRARY, &why);
    if (!driver_) {
      ADD_FAILURE() << why;
      return;
    }
    // Already loaded by the loader: the same library, the same bench.
    self_ = OpenLoadedLibrary(STATION_D2XX_SIM_LIBRARY);
    if (self_ == nullptr) {
      ADD_FAILURE() << "the loaded library cannot be opened again: " << LoadedLibraryError();
      return;
    }
#define LOADED_RESOLVE(result, name, params, args)              \
  if (void* symbol = LibrarySymbol(self_, "SimBoard_" #name)) { \
    static_assert(sizeof calls_.name == sizeof symbol);         \
    std::memcpy(&calls_.name, &symbol, sizeof symbol);          \
  } else {                                                      \
    ADD_FAILURE() << "the library lacks SimBoard_" #name;       \
  }
    SIM_BOARD_FUNCTIONS(LOADED_RESOLVE)
#undef LOADED_RESOLVE
    EXPECT_EQ(Reset(), 0);
  }
  ~LoadedBench() override {
    --live_;
    if (self_ != nullptr) CloseLoadedLibrary(self_);
  }

  // Without the library every driver call fails and every board call
  // answers -1; the constructor has already failed the test.
  FtDriver& Driver() override {
    if (driver_) return *driver_;
    return absent_;
  }

#define LOADED_CALL(result, name, params, args) \
  result name params override { return calls_.name ? calls_.name args : -1; }
  SIM_BOARD_FUNCTIONS(LOADED_CALL)
#undef LOADED_CALL

 private:
  struct Calls {
#define LOADED_SLOT(result, name, params, args) sim_board_fn::name name = nullptr;
    SIM_BOARD_FUNCTIONS(LOADED_SLOT)
#undef LOADED_SLOT
  };

  static inline int live_ = 0;
  std::unique_ptr<D2xxLibrary> driver_;
  AbsentFtDriver absent_;
  void* self_ = nullptr;
  Calls calls_;
};

}  // namespace

std::vector<BenchKind> BenchKinds() {
  return {{"Loaded", [] { return std::unique_ptr<SimBench>(std::make_unique<LoadedBench>()); }}};
}
