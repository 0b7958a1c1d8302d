# The DLLs of SQLite and libpq (with the OpenSSL libraries libpq loads),
# zint's and Qpid Proton's go beside the Windows programs, as Windows finds a program's DLLs in its own
# folder: the tests run from there under Wine and the installer takes them.
if(NOT WIN32 OR NOT TARGET station_records)
  return()
endif()
set(station_dlls)
get_filename_component(sqlite_lib_dir "${SQLite3_LIBRARY}" DIRECTORY)
list(APPEND station_dlls "${sqlite_lib_dir}/../bin/sqlite3.dll")
# The find modules' cache entries: their results are local to src/records.
set(pq_lib "${PostgreSQL_LIBRARY_RELEASE}")
if(NOT pq_lib)
  set(pq_lib "${PostgreSQL_LIBRARY}")
endif()
if(pq_lib)
  get_filename_component(pq_lib_dir "${pq_lib}" DIRECTORY)
  foreach(dll libpq.dll libssl-3-x64.dll libcrypto-3-x64.dll)
    list(APPEND station_dlls "${pq_lib_dir}/../bin/${dll}")
  endforeach()
endif()
# zint, for the labels' barcodes.
if(ZINT_LIBRARY)
  get_filename_component(zint_lib_dir "${ZINT_LIBRARY}" DIRECTORY)
  list(APPEND station_dlls "${zint_lib_dir}/../bin/libzint.dll")
endif()
# Qpid Proton, for the factory bus: the C++ binding and the two C libraries
# it loads (its package's folder is <prefix>/lib/cmake/ProtonCpp).
if(TARGET station_bus AND ProtonCpp_DIR)
  foreach(dll libqpid-proton-cpp.dll libqpid-proton-core.dll libqpid-proton-proactor.dll)
    list(APPEND station_dlls "${ProtonCpp_DIR}/../../../bin/${dll}")
  endforeach()
endif()
foreach(dll ${station_dlls})
  if(NOT EXISTS "${dll}")
    message(FATAL_ERROR "${dll} missing: the programs would not start")
  endif()
  file(COPY "${dll}" DESTINATION "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
endforeach()
install(FILES ${station_dlls} DESTINATION bin)

# The labels' font (Liberation Mono, SIL Open Font License: the system has
# none on Windows), in fonts/ beside the programs.
if(TARGET station_label_print)
  set(label_font /usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf)
  if(NOT EXISTS "${label_font}")
    message(FATAL_ERROR "${label_font} missing (Debian fonts-liberation2): the labels need it")
  endif()
  file(COPY "${label_font}" DESTINATION "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/fonts")
  install(FILES "${label_font}" DESTINATION bin/fonts)
endif()
