# cmake -DTARGET=<core library> -DFILES=<list file> -DNAMES=<list file> -DSTAMP=<file> -P ScanForWidgetIncludes.cmake
#
# Fails when one of the files (one path a line) includes a Qt Widgets header:
# <QtWidgets/...>, <QtWidgets>, or a header name that only Qt Widgets has
# (listed in NAMES, one a line). Touches STAMP when all is well.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${FILES}" files)
file(STRINGS "${NAMES}" names)
set(faults)
foreach(f IN LISTS files)
  if(NOT EXISTS "${f}")
    continue()
  endif()
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(header "${CMAKE_MATCH_1}")
    if(header MATCHES "^QtWidgets(/|$)" OR header IN_LIST names)
      list(APPEND faults "${f}: #include <${header}>")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Core library ${TARGET} includes Qt Widgets (core libraries link no widgets; "
                      "move the window code into the folder's ui library):\n  ${text}")
endif()
file(TOUCH "${STAMP}")
