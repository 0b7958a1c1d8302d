// PgCluster for the Windows build under Wine: the server programs are
// Linux's, run by pg_cluster_wine.sh, which Wine starts from here. The
// cluster listens on 127.0.0.1 with password authentication and TLS; the
// password is in %APPDATA%\postgresql\pgpass.conf, where libpq looks for it
// on Windows, and never in the connection string.
#include <shlobj.h>
#include <windows.h>

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "pg_cluster.h"

namespace {

// Wine maps the Linux root to drive Z:.
std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

std::string PgpassPath() {
  char appData[MAX_PATH] = {};
  if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData) != S_OK) return {};
  return std::string(appData) + "\\postgresql\\pgpass.conf";
}

// Keeps every line of pgpass.conf but those for this port, then adds line.
bool RewritePgpass(int port, const std::string& line) {
  const std::string path = PgpassPath();
  if (path.empty()) return false;
  CreateDirectoryA(path.substr(0, path.rfind('\\')).c_str(), nullptr);
  const std::string mine = "127.0.0.1:" + std::to_string(port) + ":";
  std::string kept, text;
  std::ifstream in(path);
  while (std::getline(in, text))
    if (text.rfind(mine, 0) != 0) kept += text + "\n";
  in.close();
  std::ofstream out(path, std::ios::trunc);
  out << kept << line;
  return static_cast<bool>(out);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

PgCluster::PgCluster() {
  static std::atomic<int> count{0};
  std::random_device random;
  unixDir_ = "/tmp/station-pg-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(count++) + "-" + std::to_string(random() % 100000);
  winDir_ = WindowsPath(unixDir_);
  if (!CreateDirectoryA(winDir_.c_str(), nullptr)) {
    problem_ = "cannot make " + winDir_;
    return;
  }
  std::string password;
  for (int i = 0; i < 24; ++i) password += "abcdefghijkmnpqrstuvwxyz23456789"[random() % 32];
  std::ofstream(winDir_ + "\\password") << password << "\n";
  if (!Run("init")) {
    problem_ = "the cluster did not start (" + unixDir_ + "): " + ReadAll(winDir_ + "\\problem") +
               ReadAll(winDir_ + "\\initdb.log");
    return;
  }
  running_ = true;
  port_ = std::atoi(ReadAll(winDir_ + "\\port").c_str());
  if (!RewritePgpass(port_, "127.0.0.1:" + std::to_string(port_) + ":*:station:" + password + "\n"))
    problem_ = "cannot write pgpass.conf";
}

PgCluster::~PgCluster() {
  if (winDir_.empty()) return;
  Run("remove");
  if (port_) RewritePgpass(port_, "");
  DeleteFileA((winDir_ + "\\remove.status").c_str());
  RemoveDirectoryA(winDir_.c_str());
}

// Wine starts a Linux program but gives back neither its end nor its exit
// status: the script writes its status to a file, waited for here.
bool PgCluster::Run(const std::string& command) {
  const std::string status = winDir_ + "\\" + command + ".status";
  DeleteFileA(status.c_str());
  std::string line = "Z:\\bin\\sh " STATION_SOURCE_DIR "/tests/records/pg_cluster_wine.sh " +
                     unixDir_ + " " + command;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // initdb on a loaded machine can take a while; a generous limit.
  for (int i = 0; i < 2400; ++i) {
    if (GetFileAttributesA(status.c_str()) != INVALID_FILE_ATTRIBUTES)
      return ReadAll(status) == "0\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool PgCluster::Start() {
  running_ = Run("start");
  return running_;
}

bool PgCluster::Stop() {
  const bool ok = Run("stop");
  if (ok) running_ = false;
  return ok;
}

std::string PgCluster::ConnectionString(const std::string& user,
                                        const std::string& database) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " dbname=" + database + " user=" + user +
         " sslmode=require connect_timeout=5";
}
