# Compiles every Windows backend and the portable core with MinGW.
file(GLOB files ${SRC}/platform/windows/*.cpp ${SRC}/station/*.cpp ${SRC}/link/*.cpp
     ${SRC}/usb/*.cpp ${SRC}/serial/*.cpp ${SRC}/stages/*.cpp ${SRC}/flashtool/*.cpp
     ${SRC}/diag/*.cpp)
set(failed 0)
foreach(f ${files})
  execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I${SRC} ${f}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message("${f}:\n${out}${err}")
    set(failed 1)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "Windows compile failed")
endif()
