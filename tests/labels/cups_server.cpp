/*
 * Runs a private cupsd as a child process out of a temporary folder and drives it with the CUPS
 * command-line tools through a shell. The constructor writes both configuration files, forks the
 * scheduler and polls until it answers; AddQueue and SetEnabled then work through Admin, which
 * retries. Failures are not thrown but land in error_, so Error() has to be read after
 * construction and after a queue call. A later success does not clear it.
 */
#include "labels/cups_server.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "support/loopback_listener.h"

// Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an escaped
// one and opens them again: it's becomes 'it'\''s'. An empty text gives '' and still counts as an
// argument.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string CommandOutput(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  // *status is left as it was here, which is why callers start it at a value other than 0.
  if (!pipe) return output;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, got);
  const int rc = pclose(pipe);
  // A shell killed by a signal has no exit code; -1 keeps it from passing for success.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return output;
}

// An administration command, tried again for up to 10 s while the
// scheduler does not take the connection (a busy cupsd is slow to accept
// on its socket, and the client then says it cannot connect).
std::string CupsServer::Admin(const std::string& command, int* status) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const std::string said = CommandOutput(command, status);
    // Any failure other than the refused connection comes back at once. The message is looked for
    // in the captured output, so the command must end in 2>&1, and status must not be null here.
    if (*status == 0 || said.find("Unable to connect to server") == std::string::npos ||
        std::chrono::steady_clock::now() >= deadline)
      return said;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

CupsServer::CupsServer() {
  namespace fs = std::filesystem;
  for (const char* sub : {"conf", "spool", "cache", "state", "tmp", "log", "out"})
    fs::create_directories(dir_.File(sub));
  // The filters run as the scheduler's user lp: they write the output and
  // their temporary files.
  fs::permissions(dir_.Path(),
                  fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
  fs::permissions(dir_.File("out"), fs::perms::all);
  fs::permissions(dir_.File("tmp"), fs::perms::all);
  const std::string port = std::to_string(UnusedLoopbackPort());
  dir_.Write("conf/cupsd.conf", "Listen " + Socket() + "\nListen 127.0.0.1:" + port +
                                    "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                    "DefaultAuthType None\n"
                                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                    "    Allow all\n  </Limit>\n</Policy>\n");
  dir_.Write("conf/cups-files.conf",
             "ServerRoot " + dir_.File("conf") + "\nRequestRoot " + dir_.File("spool") +
                 "\nCacheDir " + dir_.File("cache") + "\nStateDir " + dir_.File("state") +
                 "\nTempDir " + dir_.File("tmp") + "\nAccessLog " + dir_.File("log/access_log") +
                 "\nErrorLog " + dir_.File("log/error_log") + "\nPageLog " +
                 dir_.File("log/page_log") + "\nFileDevice Yes\nSandboxing Relaxed\n");
  const std::string conf = dir_.File("conf/cupsd.conf");
  const std::string files = dir_.File("conf/cups-files.conf");
  pid_ = fork();
  if (pid_ == 0) {
    // -f keeps cupsd in the foreground, so pid_ stays the scheduler's own process for waitpid and
    // kill.
    execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
    // Reached when the exec fails; _exit skips the exit handlers and the stdio buffers copied from
    // the parent.
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped and its number may be reused; -1 keeps the destructor from
      // signalling it.
      pid_ = -1;
      error_ = "cupsd ended at once: " + TempDir::Read(dir_.File("log/error_log"));
      return;
    }
    int rc = 1;
    CommandOutput("lpstat -h " + Quoted(Socket()) + " -r 2>&1", &rc);
    if (rc == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // pid_ stays set, so the destructor still stops a scheduler that is merely slow.
  error_ = "cupsd did not answer within 10 s";
}

CupsServer::~CupsServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits for cupsd to end before dir_, the folder it works in, is destroyed.
    waitpid(pid_, &status, 0);
  }
}

std::string CupsServer::AddQueue(const std::string& name) {
  const std::string out = dir_.File("out/" + name + ".pdf");
  // The generic PDF printer of Debian's cups-filters: the job goes through
  // the scheduler's filters as PDF, which the file device keeps.
  int rc = 1;
  // -E after -p enables the queue and lets it accept jobs; before -p it would ask for encryption
  // instead.
  const std::string said =
      Admin("lpadmin -h " + Quoted(Socket()) + " -p " + Quoted(name) + " -E -v " +
                Quoted("file://" + out) +
                " -P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd 2>&1",
            &rc);
  if (rc != 0) error_ = "lpadmin: " + said;
  return out;
}

bool CupsServer::SetEnabled(const std::string& name, bool enabled) {
  int rc = 1;
  const std::string command = enabled ? "cupsenable" : "cupsdisable";
  const std::string said =
      Admin(command + " -h " + Quoted(Socket()) + " " + Quoted(name) + " 2>&1", &rc);
  if (rc != 0) error_ = command + ": " + said;
  return rc == 0;
}
