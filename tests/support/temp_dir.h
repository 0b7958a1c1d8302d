// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, without a trailing slash.
  const std::string& Path() const { return path_; }
  // Path() + "/" + name.
  std::string File(const std::string& name) const;
  // Writes the bytes exactly as given; returns the file's path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // The whole file at path, bytes as stored.
  static std::string Read(const std::string& path);

 private:
  std::string path_;
};
