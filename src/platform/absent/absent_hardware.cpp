/*
 * Reports an empty device list as a success, and fails an open with a null handle.
 */
#include "platform/absent/absent_hardware.h"

using namespace d2xx;

FT_STATUS AbsentFtDriver::FT_CreateDeviceInfoList(DWORD* count) {
  *count = 0;
  return FT_OK;
}

FT_STATUS AbsentFtDriver::FT_GetDeviceInfoList(FT_DEVICE_LIST_INFO_NODE*, DWORD* count) {
  *count = 0;
  return FT_OK;
}

FT_STATUS AbsentFtDriver::FT_Open(int, FT_HANDLE* handle) {
  *handle = nullptr;
  return FT_DEVICE_NOT_FOUND;
}
