# Compiles every Windows backend, the portable core, the simulated bench and
# the program's backend choice with MinGW (the Qt windows are left out).
file(GLOB files ${SRC}/platform/windows/*.cpp ${SRC}/station/*.cpp ${SRC}/link/*.cpp
     ${SRC}/usb/*.cpp ${SRC}/serial/*.cpp ${SRC}/stages/*.cpp ${SRC}/flashtool/*.cpp
     ${SRC}/diag/*.cpp ${SRC}/platform/*.cpp ${SRC}/platform/d2xx_loader/*.cpp
     ${SRC}/platform/sim/*.cpp ${SRC}/platform/absent/*.cpp ${SRC}/sim/*.cpp
     ${SRC}/sequence/*.cpp ${SRC}/app/*.cpp ${SRC}/records/*.cpp ${SRC}/recording/*.cpp)
list(FILTER files EXCLUDE REGEX "/app/main\\.cpp$")
# The records' SQLite binding needs SQLite's header, which MinGW lacks here;
# their server side is checked as a build without libpq has it.
list(FILTER files EXCLUDE REGEX "/records/sqlite_db\\.cpp$")
set(failed 0)
foreach(f ${files})
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I${SRC}
                          -DSTATION_RECORDS_NO_SERVER ${f}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message("${f}:\n${out}${err}")
    set(failed 1)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "Windows compile failed")
endif()
