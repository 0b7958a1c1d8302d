#include "platform/windows/exclusive_files.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "platform/utf8.h"

int WindowsExclusiveFiles::OpenExclusive(const std::string& path) {
  int fd = -1;
  // No _O_CREAT: the serial number file is never created by a station.
  // Binary: the file's bytes as they are, as on every other system. A
  // text-mode descriptor would stop reading at a Ctrl-Z (the station would
  // take an earlier number for the last one) and write a CR before the LF
  // that completes a line ending in a bare CR.
  if (_wsopen_s(&fd, WideFromUtf8(path).c_str(), _O_RDWR | _O_BINARY, _SH_DENYRW,
                _S_IREAD | _S_IWRITE) != 0) {
    return -1;
  }
  return fd;
}
