// The source of the test programs' precompiled headers (tests/CMakeLists.txt):
// its object is never linked.
