/*
 * Settles on one FTDI driver, pairs it with the system's device nodes and reports the choice in
 * one line. Without the vendor's library, Windows gets null, while elsewhere LibftdiDriver steps
 * in, so the result there is not null.
 */
#include "app/hardware_backends.h"

#include "platform/d2xx_loader/d2xx_library.h"
#ifdef _WIN32
#include "platform/windows/windows_device_nodes.h"
#else
#include "platform/linux/libftdi_driver.h"
#include "platform/linux/sysfs_device_nodes.h"
#endif

std::unique_ptr<HardwareBackends> MakeHardwareBackends(const HardwareLog& log, std::string* whyText,
                                                       const HardwareChoice& choice) {
  auto backends = std::make_unique<HardwareBackends>();
  const std::string path =
      choice.vendorLibrary.empty() ? D2xxLibrary::DefaultPath() : choice.vendorLibrary;
  std::string why;
  // Stands when the vendor's library is skipped, giving "FTDI driver: libftdi1 (vendor's D2XX
  // library not tried)".
  std::string notLoaded = "vendor's D2XX library not tried";
  if (choice.tryVendorLibrary) {
    backends->ftDriver = D2xxLibrary::Load(path, &notLoaded);
    if (backends->ftDriver) why = "FTDI driver: vendor's D2XX library " + path;
  }

#ifdef _WIN32
  backends->deviceNodes = std::make_unique<WindowsDeviceNodes>(log);
  if (!backends->ftDriver) {
    why = "No FTDI driver: " + notLoaded;
    // log may be empty, and calling an empty std::function throws.
    if (log) log(why);
    if (whyText != nullptr) *whyText = why;
    return nullptr;
  }
#else
  if (!backends->ftDriver) {
    auto libftdi = std::make_unique<LibftdiDriver>();
    why = "FTDI driver: libftdi1 (" + notLoaded + ")";
    // A driver that did not start is still handed over; only the reported line tells of it.
    if (!libftdi->Started()) why += "; " + libftdi->StartError();
    // Moved last, since libftdi is null afterwards and StartError is read through it.
    backends->ftDriver = std::move(libftdi);
  }
  backends->deviceNodes = std::make_unique<SysfsDeviceNodes>(choice.sysRoot, choice.devRoot, log);
#endif

  if (log) log(why);
  if (whyText != nullptr) *whyText = why;
  return backends;
}
