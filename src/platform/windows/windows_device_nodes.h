// The board's device node through the Windows device installation
// services: all present devices of all classes, the port's node picked by
// its hardware id, its problem status read from the configuration manager,
// enabled or restarted through a property change.
#pragma once

// setupapi.h needs the types of windows.h declared before it.
// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

#include <functional>
#include <string>

#include "platform/device_nodes.h"

class WindowsDeviceNodes : public DeviceNodes {
 public:
  // log receives the failure lines (the station's diagnostic log once it
  // exists).
  using Log = std::function<void(const std::string&)>;
  explicit WindowsDeviceNodes(Log log);
  ~WindowsDeviceNodes() override;
  WindowsDeviceNodes(const WindowsDeviceNodes&) = delete;
  WindowsDeviceNodes& operator=(const WindowsDeviceNodes&) = delete;

  NodeFind Find(int vendorId, int productId) override;
  bool IsDisabled() override;
  void Enable() override;
  void Restart() override;

 private:
  // Logs "USB: Failed to <action>, <system text>" for the thread's last error.
  void ReportSetupError(const char* action);
  void ChangeState(DWORD stateChange, const char* setAction, const char* changeAction);
  void DropList();

  Log log_;
  HDEVINFO device_list_ = INVALID_HANDLE_VALUE;
  SP_DEVINFO_DATA device_info_{};
};

// The system's message text for an error code, one line.
std::string SystemErrorText(DWORD code);
