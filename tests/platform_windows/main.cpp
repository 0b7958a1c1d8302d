// The Windows backend tests, and the child processes they start (this
// program again, with "--child").
#include <gtest/gtest.h>

#include <cstring>

#include "child_process.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return RunChildRole(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
