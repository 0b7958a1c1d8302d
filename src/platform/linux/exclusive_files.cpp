#include "platform/linux/exclusive_files.h"

#include <fcntl.h>
#include <unistd.h>

int LinuxExclusiveFiles::OpenExclusive(const std::string& path) {
  // No O_CREAT: the serial number file is never created by a station.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  // An open-file-description lock belongs to this open, not to the
  // process: a second open in the same process is refused as well, and
  // closing some other descriptor of the file does not drop it.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end of the file, however far it grows
  if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
