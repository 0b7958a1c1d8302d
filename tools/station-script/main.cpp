// The scripted station: `station-script [--quiet] [--keep] scenario.scn`.
// Runs the station's core and stages over a simulated board in simulated
// time, as a scenario file directs, and prints what the operator would
// have seen. Exit status: 0 every expectation held, 1 one failed, 2 the
// scenario could not be read or run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/utf8.h"
#include "scenario.h"
#include "script_run.h"
#include "transcript.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: station-script [--quiet] [--keep] scenario.scn\n"
               "  --quiet  print only verdicts, failed expectations and errors\n"
               "  --keep   keep the temporary copy of the data directory\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = Utf8Arguments(argc, argv);
  bool quiet = false, keep = false;
  std::string path;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--quiet") {
      quiet = true;
    } else if (args[i] == "--keep") {
      keep = true;
    } else if (args[i].empty() || args[i][0] == '-' || !path.empty()) {
      return Usage();
    } else {
      path = args[i];
    }
  }
  if (path.empty()) return Usage();

  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "station-script: cannot read %s\n", path.c_str());
    return 2;
  }
  std::ostringstream content;
  content << in.rdbuf();

  std::vector<Step> steps;
  std::vector<std::string> errors;
  if (!ParseScenario(content.str(), &steps, &errors)) {
    for (const auto& e : errors) std::fprintf(stderr, "%s: %s\n", path.c_str(), e.c_str());
    return 2;
  }

  Transcript transcript(quiet);
  std::error_code ec;
  const std::string dir =
      Utf8FromPath(std::filesystem::absolute(PathFromUtf8(path), ec).parent_path());
  ScriptRun run(transcript, dir, args[0]);
  run.GetBench().KeepFiles = keep;
  if (keep) transcript.Say("temporary folder: " + run.GetBench().TempRoot());
  const int status = run.Execute(steps);
  transcript.TakeStray();
  return status;
}
