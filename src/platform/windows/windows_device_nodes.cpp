/*
 * Keeps one device information list open between calls, because the node picked by Find is only
 * usable together with the list it came from. Find replaces that list, walks the present nodes and
 * leaves the picked one for IsDisabled, Enable and Restart, which therefore need a successful Find
 * first. Enable and Restart differ only in the state code and log words they hand to ChangeState.
 * A failed property change is logged and not returned to the caller.
 */
#include "platform/windows/windows_device_nodes.h"

#include <cfgmgr32.h>

#include <utility>
#include <vector>

#include "platform/windows/hardware_id.h"
#include "platform/windows/setup_error_text.h"

namespace {
constexpr DWORD kHardwareIdBufferBytes = 2047;

// The first id of a REG_MULTI_SZ hardware id list.
std::u16string FirstHardwareId(const BYTE* buffer, DWORD bytes) {
  // Each UTF-16 unit is built from two bytes, low byte first: 0x55 0x00 gives 'U'. The bound i + 1
  // < bytes leaves out an odd last byte, and a list without a terminator simply ends with the
  // data.
  std::u16string id;
  for (DWORD i = 0; i + 1 < bytes; i += 2) {
    const char16_t c = static_cast<char16_t>(buffer[i] | buffer[i + 1] << 8);
    if (c == 0) break;
    id.push_back(c);
  }
  return id;
}
}  // namespace

std::string SystemErrorText(DWORD code) {
  char buffer[1024];
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr);
  // FormatMessageA returns 0 when it has no text for the code, which makes the string empty; the
  // bitness code still gets its fixed text.
  return SetupErrorText(code, std::string(buffer, n));
}

WindowsDeviceNodes::WindowsDeviceNodes(Log log) : log_(std::move(log)) {
  device_info_.cbSize = sizeof device_info_;
}

WindowsDeviceNodes::~WindowsDeviceNodes() {
  if (device_list_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(device_list_);
}

void WindowsDeviceNodes::ReportSetupError(const char* action) {
  // Read before anything else, since building the line or calling the log could overwrite the
  // thread's last error.
  const DWORD code = GetLastError();
  if (log_) log_("USB: Failed to " + std::string(action) + ", <" + SystemErrorText(code) + ">");
}

void WindowsDeviceNodes::DropList() {
  if (device_list_ == INVALID_HANDLE_VALUE) return;
  if (!SetupDiDestroyDeviceInfoList(device_list_)) ReportSetupError("delete device list");
  device_list_ = INVALID_HANDLE_VALUE;
}

NodeFind WindowsDeviceNodes::Find(int vendorId, int productId) {
  DropList();
  device_list_ = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (device_list_ == INVALID_HANDLE_VALUE) {
    ReportSetupError("create device list");
    return NodeFind::NotFound;
  }

  std::vector<SP_DEVINFO_DATA> nodes;
  std::vector<std::u16string> ids;
  for (DWORD index = 0;; ++index) {
    SP_DEVINFO_DATA node{};
    node.cbSize = sizeof node;
    if (!SetupDiEnumDeviceInfo(device_list_, index, &node)) break;
    BYTE buffer[kHardwareIdBufferBytes];
    DWORD needed = 0;
    std::u16string id;
    if (SetupDiGetDeviceRegistryPropertyW(device_list_, &node, SPDRP_HARDWAREID, nullptr, buffer,
                                          sizeof buffer, &needed)) {
      id = FirstHardwareId(buffer, needed < sizeof buffer ? needed : sizeof buffer);
    }
    // Both vectors grow together, even for an unreadable id, so that pick.Index into ids names the
    // same node in nodes.
    nodes.push_back(node);
    ids.push_back(std::move(id));  // empty when unreadable: never matches
  }

  const NodePick pick = PickDeviceNode(ids, vendorId, productId);
  if (pick.Result == NodeFind::NotFound) {
    SetupDiDestroyDeviceInfoList(device_list_);
    device_list_ = INVALID_HANDLE_VALUE;
    return NodeFind::NotFound;
  }
  device_info_ = nodes[pick.Index];
  return pick.Result;
}

bool WindowsDeviceNodes::IsDisabled() {
  ULONG status = 0;
  ULONG problem = static_cast<ULONG>(-1);
  if (CM_Get_DevNode_Status(&status, &problem, device_info_.DevInst, 0) != CR_SUCCESS) {
    ReportSetupError("get device status");
    return false;
  }
  return problem == CM_PROB_DISABLED;
}

void WindowsDeviceNodes::ChangeState(DWORD stateChange, const char* setAction,
                                     const char* changeAction) {
  SP_PROPCHANGE_PARAMS params{};
  // The header's cbSize covers the header alone; the size of the whole structure is passed
  // separately below.
  params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
  params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
  params.StateChange = stateChange;
  params.Scope = DICS_FLAG_GLOBAL;
  params.HwProfile = 0;
  // This call only stores the parameters for the device in the list; the installer call after it
  // acts on them, so a failure here ends the change.
  if (!SetupDiSetClassInstallParamsW(device_list_, &device_info_, &params.ClassInstallHeader,
                                     sizeof params)) {
    ReportSetupError(setAction);
    return;
  }
  if (!SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, device_list_, &device_info_))
    ReportSetupError(changeAction);
}

void WindowsDeviceNodes::Enable() {
  ChangeState(DICS_ENABLE, "set device ENABLED parameter", "change ENABLED parameter");
}

void WindowsDeviceNodes::Restart() {
  ChangeState(DICS_PROPCHANGE, "set device PROPCHANGE parameter", "change PROPCHANGE parameter");
}
