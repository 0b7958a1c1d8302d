/*
 * Collects the run facts that stay the same for a station's records. The configuration's name and
 * digest are cleared first and set only after a complete read, so neither appears without the
 * other.
 */
#include "records/recorder/run_context.h"

#include <cstdio>

#include "platform/os_account.h"
#include "platform/utf8.h"
#include "records/sha256.h"

void AddConfigFile(const std::string& path, RunContext* context) {
  context->ConfigFile.clear();
  context->ConfigDigest.clear();
  // Opened as the configuration reader opens it, so both name the same file.
  FILE* file = OpenFileUtf8(path, "rb");
  if (!file) return;
  std::string bytes;
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
  // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
  // before fclose.
  const bool read = !std::ferror(file);
  std::fclose(file);
  if (!read) return;
  const size_t slash = path.find_last_of("/\\");
  context->ConfigFile = slash == std::string::npos ? path : path.substr(slash + 1);
  context->ConfigDigest = Sha256Hex(bytes);
}

RunContext StationRunContext(const std::string& configPath, const std::string& boardBackend) {
  RunContext context;
  context.OperatorAccount = OsAccountName();
  context.BoardBackend = boardBackend;
  AddConfigFile(configPath, &context);
  return context;
}
