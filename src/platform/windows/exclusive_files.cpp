#include "platform/windows/exclusive_files.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

int WindowsExclusiveFiles::OpenExclusive(const std::string& path) {
  int fd = -1;
  // No _O_CREAT: the serial number file is never created by a station.
  if (_sopen_s(&fd, path.c_str(), _O_RDWR | _O_TEXT, _SH_DENYRW, _S_IREAD | _S_IWRITE) != 0) {
    return -1;
  }
  return fd;
}
