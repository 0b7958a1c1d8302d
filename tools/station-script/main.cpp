// The scripted station: `station-script [--quiet] [--keep] scenario.scn`.
// Runs the station's core and stages over a simulated board in simulated
// time, as a scenario file directs, and prints what the operator would
// have seen. Exit status: 0 every expectation held, 1 one failed, 2 the
// scenario could not be read or run.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
  bool quiet = false, keep = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quiet") == 0) {
      quiet = true;
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else if (argv[i][0] == '-' || !path.empty()) {
      return Usage();
    } else {
      path = argv[i];
    }
  }
  if (path.empty()) return Usage();

  std::ifstream in(path, std::ios::binary);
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
  const std::string dir = std::filesystem::absolute(path).parent_path().string();
  ScriptRun run(transcript, dir, argv[0]);
  run.GetBench().KeepFiles = keep;
  if (keep) transcript.Say("temporary folder: " + run.GetBench().TempRoot());
  const int status = run.Execute(steps);
  transcript.TakeStray();
  return status;
}
