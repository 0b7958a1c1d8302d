/*
 * Finds one USB device in the sysfs tree and switches or resets it by writing small attribute
 * files and by one ioctl on its device node. Find stores the folder of the device it settled on in
 * node_, and IsDisabled, Enable and Restart act on that folder, so Find has to run first; with
 * node_ empty they do nothing. Reads and writes go through ReadAttribute and WriteAttribute, which
 * hand back the errno that ReportFailure turns into a log line.
 */
#include "platform/linux/sysfs_device_nodes.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The kernel ends an attribute with a newline. Without the trim, "0\n" would not equal "0" in
// IsDisabled, and ReadNumber would reject the text as having a tail.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

// sysfs attributes are short texts read and written in one call each.
bool ReadAttribute(const std::string& path, std::string* text, int* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  char buffer[64];
  const ssize_t length = read(fd, buffer, sizeof buffer);
  *error = errno;
  // errno is saved before this, because close may overwrite it.
  close(fd);
  if (length < 0) return false;
  *text = Trimmed(std::string(buffer, static_cast<size_t>(length)));
  return true;
}

// As a shell's "echo 1 > authorized" does it.
bool WriteAttribute(const std::string& path, const char* text, int* error) {
  const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return false;
  }
  const size_t length = std::strlen(text);
  const ssize_t written = write(fd, text, length);
  *error = written < 0 ? errno : EIO;
  const bool closed = close(fd) == 0;
  // A short write is reported as EIO, since it sets no errno. A failed close replaces that, but
  // not the error of a write that itself failed.
  if (!closed && written >= 0) *error = errno;
  return closed && written == static_cast<ssize_t>(length);
}

// The whole text must be a number from 0 to 0xFFFF. In base 16 "0042" gives 66, while "42x" or an
// empty attribute gives false and leaves value untouched.
bool ReadNumber(const std::string& path, int base, int* value) {
  std::string text;
  int error = 0;
  if (!ReadAttribute(path, &text, &error) || text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, base);
  if (errno != 0 || *end != '\0' || number < 0 || number > 0xFFFF) return false;
  *value = static_cast<int>(number);
  return true;
}

}  // namespace

SysfsDeviceNodes::SysfsDeviceNodes(std::string sysRoot, std::string devRoot, Log log)
    : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)), log_(std::move(log)) {}

void SysfsDeviceNodes::ReportFailure(const char* action, int error) {
  if (log_) log_(std::string("USB: Failed to ") + action + ", <" + std::strerror(error) + ">");
}

NodeFind SysfsDeviceNodes::Find(int vendorId, int productId) {
  node_.clear();
  const std::string folder = sysRoot_ + "/bus/usb/devices";
  DIR* devices = opendir(folder.c_str());
  if (devices == nullptr) {
    ReportFailure("create device list", errno);
    return NodeFind::NotFound;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(devices)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(devices);
  // readdir gives no fixed order, so sorting makes the choice among equal devices repeatable. The
  // order is by characters: "1-10" comes before "1-2".
  std::sort(names.begin(), names.end());

  // Interfaces (1-1:1.0) have no ids of their own and drop out here.
  std::string descriptorFailure;
  for (const std::string& name : names) {
    std::string node = folder;
    node.append(1, '/').append(name);
    int vendor = 0;
    int product = 0;
    if (!ReadNumber(node + "/idVendor", 16, &vendor) ||
        !ReadNumber(node + "/idProduct", 16, &product)) {
      continue;
    }
    if (vendor == vendorId && product == productId) {
      node_ = node;
      return NodeFind::Matched;
    }
    // Only the first such device is remembered and the loop goes on, since a real match later in
    // the list takes precedence.
    if (vendor == 0 && product == 0 && descriptorFailure.empty()) descriptorFailure = node;
  }
  if (!descriptorFailure.empty()) {
    node_ = descriptorFailure;
    return NodeFind::DescriptorFailure;
  }
  return NodeFind::NotFound;
}

bool SysfsDeviceNodes::IsDisabled() {
  if (node_.empty()) return false;
  std::string text;
  int error = 0;
  if (!ReadAttribute(node_ + "/authorized", &text, &error)) {
    ReportFailure("get device status", error);
    return false;
  }
  return text == "0";
}

void SysfsDeviceNodes::Enable() {
  if (node_.empty()) return;
  int error = 0;
  if (!WriteAttribute(node_ + "/authorized", "1", &error)) {
    ReportFailure("change ENABLED parameter", error);
  }
}

bool SysfsDeviceNodes::ResetPort() {
  int bus = 0;
  int device = 0;
  if (!ReadNumber(node_ + "/busnum", 10, &bus) || !ReadNumber(node_ + "/devnum", 10, &device)) {
    return false;
  }
  char path[64];
  // Both numbers are padded to three digits as the device tree names them: bus 1, device 12 gives
  // /bus/usb/001/012.
  std::snprintf(path, sizeof path, "/bus/usb/%03d/%03d", bus, device);
  const int fd = open((devRoot_ + path).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool reset = ioctl(fd, USBDEVFS_RESET, 0) == 0;
  close(fd);
  return reset;
}

void SysfsDeviceNodes::Restart() {
  if (node_.empty()) return;
  if (ResetPort()) return;
  int error = 0;
  // The second write runs only when the first succeeded, so error belongs to the write that
  // failed.
  if (!WriteAttribute(node_ + "/authorized", "0", &error) ||
      !WriteAttribute(node_ + "/authorized", "1", &error)) {
    ReportFailure("change PROPCHANGE parameter", error);
  }
}
