# The run records' tests in the Windows build, under Wine. Each program is
# one test, all its cases in one Wine process (a Wine start costs seconds).
# The line server's tests start a throwaway PostgreSQL cluster of Linux's
# from under Wine (pg_cluster_windows.cpp, pg_cluster_wine.sh), one for the
# program, a database for each case (pg_database.cpp): they need the server
# programs installed and run only when a test asks for them.
target_sources(records_tests PRIVATE record_file_windows_test.cpp child_test_windows.cpp)
add_test(NAME records.records_tests COMMAND records_tests)
set_tests_properties(records.records_tests PROPERTIES TIMEOUT 600)

add_executable(records_server_tests records_server_test.cpp records_server_windows_test.cpp
  pg_cluster_windows.cpp pg_database.cpp pg_database_test.cpp killed_station_windows.cpp
  child_test_windows.cpp)
target_link_libraries(records_server_tests PRIVATE station_records_recorder test_support
                      GTest::gtest_main)
add_test(NAME records.records_server_tests COMMAND records_server_tests)
set_tests_properties(records.records_server_tests PROPERTIES TIMEOUT 900)
