/*
 * Keeps one folder path from construction to destruction; writing and deleting work under it,
 * while Read takes a full path such as Write returns.
 */
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/temp_folder.h"
#include "platform/utf8.h"

TempDir::TempDir() : path_(MakeTempFolder("station-test-")) {}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(PathFromUtf8(path_), ignored);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::string path = File(name);
  // An ofstream creates no folders, so "a/b.txt" needs "a" made first.
  std::filesystem::create_directories(PathFromUtf8(path).parent_path());
  std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
  out << bytes;
  return path;
}

std::string TempDir::Read(const std::string& path) {
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
