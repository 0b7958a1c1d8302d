// C runtime descriptors in tests, the same way on Linux and Windows.
#pragma once

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>

#include <fstream>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <string>

// Opens an existing file for reading and writing, in the mode of the
// station's exclusive open (binary on Windows too).
inline int OpenReadWrite(const std::string& path) {
#ifdef _WIN32
  return _open(path.c_str(), _O_RDWR | _O_BINARY);
#else
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
#endif
}

// True while fd is an open descriptor of this process.
inline bool DescriptorOpen(int fd) {
#ifdef _WIN32
  return _get_osfhandle(fd) != -1;
#else
  return ::fcntl(fd, F_GETFD) != -1;
#endif
}

// A descriptor of a file that reads as bytes but takes nothing more, as on
// a full disk; -1 when it cannot be made. Linux: a sealed memory file (path
// is not used). Windows: path, written with bytes, opened for reading only;
// the C runtime there makes a read-write stream over such a descriptor
// whose writes then fail.
inline int FileThatRefusesToGrow(const std::string& path, const std::string& bytes) {
#ifdef _WIN32
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) return -1;
  }
  return _open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
  (void)path;
  const int fd = memfd_create("serial", MFD_ALLOW_SEALING | MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
#endif
}
