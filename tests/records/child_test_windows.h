// A second process for the records tests on Windows: this test program
// again, running one (disabled) test of its own, given a value through the
// environment. googletest's own main stays in charge of both.
#pragma once

#include <string>

// Runs test ("Suite.DISABLED_Name") in a child process with variable set
// to value; its exit code, or -1 when it did not end within two minutes.
int RunChildTest(const std::string& test, const char* variable, const std::string& value);
