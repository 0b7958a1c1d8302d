/*
 * Exchanges text lines with the peer over a serial port and reads or changes USB devices through
 * sysfs. Commands share one descriptor, and each waits for its answer before returning, so replies
 * stay paired with requests. The device searches scan the bus folder afresh on each look, reading
 * attributes through ReadSysfs.
 */
#include "vm_bench.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace {
constexpr const char* kControlLine = "/dev/ttyS1";

int ControlFd() {
  // Opened on first use and kept for the life of the process; a failed open is kept too.
  static const int fd = open(kControlLine, O_RDWR | O_NOCTTY | O_CLOEXEC);
  return fd;
}
}  // namespace

std::string PeerCommand(const std::string& line) {
  const int fd = ControlFd();
  if (fd < 0) return "error no control line";
  const std::string text = line + "\n";
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    return "error control line write";
  }
  std::string answer;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The wait restarts for each byte, so it bounds a silence, not the whole answer.
    if (poll(&p, 1, 10000) <= 0) return "error no answer";
    char c = 0;
    if (read(fd, &c, 1) != 1) return "error control line read";
    if (c == '\n') return answer;
    if (c != '\r') answer.push_back(c);
  }
}

std::map<std::string, long long> BoardReport(int unit) {
  std::map<std::string, long long> values;
  std::istringstream in(PeerCommand("report " + std::to_string(unit)));
  std::string word;
  in >> word;
  // An error answer gives an empty map, where a lookup with [] yields 0.
  if (word != "report") return values;
  while (in >> word) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos) continue;
    values[word.substr(0, equals)] = std::stoll(word.substr(equals + 1));
  }
  return values;
}

std::string ReadSysfs(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

bool WriteSysfs(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close runs first, so the descriptor is released even after a failed write.
  return close(fd) == 0 && written;
}

std::string UnitNode(const std::string& serial) {
  const std::string folder = "/sys/bus/usb/devices";
  DIR* devices = opendir(folder.c_str());
  if (devices == nullptr) return "";
  std::string found;
  while (const dirent* entry = readdir(devices)) {
    const std::string node = folder + "/" + entry->d_name;
    // A missing attribute reads as empty, so entries without a vendor id drop out here.
    if (ReadSysfs(node + "/idVendor") == "0403" && ReadSysfs(node + "/serial") == serial) {
      found = node;
    }
  }
  closedir(devices);
  return found;
}

bool WaitForUnits(int count, int seconds) {
  // 20 seconds gives 200 looks, 100 ms apart; 0 returns false without looking.
  for (int tenth = 0; tenth < seconds * 10; ++tenth) {
    int found = 0;
    DIR* devices = opendir("/sys/bus/usb/devices");
    if (devices != nullptr) {
      while (const dirent* entry = readdir(devices)) {
        const std::string node = std::string("/sys/bus/usb/devices/") + entry->d_name;
        // A de-authorised unit keeps its sysfs folder, so the vendor id alone would count it.
        if (ReadSysfs(node + "/idVendor") == "0403" && ReadSysfs(node + "/authorized") == "1") {
          ++found;
        }
      }
      closedir(devices);
    }
    if (found >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}
