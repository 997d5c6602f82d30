# Core and ui libraries.
#
# Every folder builds a core library (rules, models, protocol, file formats)
# that links no Widgets, and, when it has windows, a ui library on top of it.
# A core library is declared with
#
#   zandle_core_library(<name> SOURCES <files...> [LINKS <targets...>])
#
# which makes a static library with the source root as its include root,
# links the LINKS targets publicly and guards it three ways, so that a widget
# in core code fails the build instead of going unnoticed:
#
#  1. at compile time, the folder cmake/widget-guard comes first on the core
#     library's include path; its QtWidgets/qtwidgetsglobal.h stops with an
#     #error, and every Qt Widgets header includes that file. This catches
#     <QWidget>, <QtWidgets/QPushButton> and widget headers reached through
#     another header. (Linking only Qt6::Core still puts Qt's include root on
#     the path, so without the guard <QtWidgets/QWidget> would compile.)
#  2. before compiling, every listed source and header is scanned for an
#     #include of a Qt Widgets header (also in headers no .cpp includes yet).
#  3. at the end of configuration, the library's whole link closure is checked
#     for Qt6::Widgets and for *_ui libraries.
#
# A ui library is an ordinary add_library() that links the core library and
# Qt6::Widgets. Example (multiplayer/CMakeLists.txt):
#
#   zandle_core_library(zandle_multiplayer
#     SOURCES Protocol.h Protocol.cpp RoundController.h RoundController.cpp
#     LINKS Qt6::Core zandle_round zandle_platform_session)
#   add_library(zandle_multiplayer_ui STATIC ChatWindow.h ChatWindow.cpp ...)
#   target_link_libraries(zandle_multiplayer_ui PUBLIC zandle_multiplayer Qt6::Widgets ...)
#
# zandle_guard_core_library(<target>) applies the same guards to a library
# made some other way.

set(ZANDLE_WIDGET_GUARD_DIR "${CMAKE_CURRENT_LIST_DIR}/widget-guard")
set(ZANDLE_WIDGET_SCAN_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/ScanForWidgetIncludes.cmake")

function(zandle_core_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  if(A_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zandle_core_library(${name}): unknown arguments ${A_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT A_SOURCES)
    message(FATAL_ERROR "zandle_core_library(${name}): no SOURCES")
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(A_LINKS)
    target_link_libraries(${name} PUBLIC ${A_LINKS})
  endif()
  zandle_guard_core_library(${name})
endfunction()

# The names of Qt Widgets' headers that are not also headers of Qt Core or
# Qt Gui (QAction lives in Gui; QtWidgets keeps a forwarding copy).
function(_zandle_widget_header_names out)
  get_target_property(dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
  set(names)
  foreach(dir IN LISTS dirs)
    if(dir MATCHES "/QtWidgets$" AND IS_DIRECTORY "${dir}")
      file(GLOB headers RELATIVE "${dir}" "${dir}/*")
      get_filename_component(root "${dir}" DIRECTORY)
      foreach(h IN LISTS headers)
        if(NOT EXISTS "${root}/QtGui/${h}" AND NOT EXISTS "${root}/QtCore/${h}")
          list(APPEND names "${h}")
        endif()
      endforeach()
    endif()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

function(zandle_guard_core_library name)
  # 1. Compile time: the guard's qtwidgetsglobal.h before Qt's (-I comes
  #    before the -isystem folders of Qt's imported targets).
  target_include_directories(${name} BEFORE PRIVATE "${ZANDLE_WIDGET_GUARD_DIR}")
  target_compile_definitions(${name} PRIVATE ZANDLE_CORE_LIBRARY)

  # 2. A scan of the listed sources and headers, before anything compiles.
  get_property(names GLOBAL PROPERTY ZANDLE_WIDGET_HEADER_NAMES)
  if(NOT names)
    _zandle_widget_header_names(names)
    set_property(GLOBAL PROPERTY ZANDLE_WIDGET_HEADER_NAMES "${names}")
  endif()
  get_target_property(sources ${name} SOURCES)
  get_target_property(source_dir ${name} SOURCE_DIR)
  set(files)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.(h|hpp|cpp|cc|cxx)$")
      get_filename_component(abs "${s}" ABSOLUTE BASE_DIR "${source_dir}")
      list(APPEND files "${abs}")
    endif()
  endforeach()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_widget_scan.txt")
  string(REPLACE ";" "\n" files_text "${files}")
  file(CONFIGURE OUTPUT "${list_file}" CONTENT "${files_text}\n")
  set(names_file "${CMAKE_BINARY_DIR}/zandle_widget_headers.txt")
  string(REPLACE ";" "\n" names_text "${names}")
  file(CONFIGURE OUTPUT "${names_file}" CONTENT "${names_text}\n")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${name}_widget_scan.stamp")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DTARGET=${name} -DFILES=${list_file} -DNAMES=${names_file}
            -DSTAMP=${stamp} -P "${ZANDLE_WIDGET_SCAN_SCRIPT}"
    DEPENDS ${files} "${list_file}" "${names_file}" "${ZANDLE_WIDGET_SCAN_SCRIPT}"
    COMMENT "Checking ${name} for Qt Widgets includes"
    VERBATIM)
  add_custom_target(${name}_widget_scan DEPENDS "${stamp}")
  add_dependencies(${name} ${name}_widget_scan)

  # 3. The link closure, once every target exists.
  set_property(GLOBAL APPEND PROPERTY ZANDLE_CORE_LIBRARIES ${name})
  get_property(deferred GLOBAL PROPERTY ZANDLE_CORE_LINK_CHECK_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY ZANDLE_CORE_LINK_CHECK_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _zandle_check_core_links)
  endif()
endfunction()

# Appends to `out_var` every target in the link closure of `target`.
function(_zandle_link_closure target out_var)
  set(seen ${${out_var}})
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(alias ${t} ALIASED_TARGET)
    if(alias)
      list(APPEND todo ${alias})
    endif()
    get_target_property(type ${t} TYPE)
    set(props INTERFACE_LINK_LIBRARIES)
    get_target_property(imported ${t} IMPORTED)
    if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND props LINK_LIBRARIES)
    endif()
    foreach(p IN LISTS props)
      get_target_property(libs ${t} ${p})
      if(libs)
        foreach(l IN LISTS libs)
          # $<LINK_ONLY:x> and other generator expressions around a target name.
          string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
          if(TARGET ${l})
            list(APPEND todo ${l})
          endif()
        endforeach()
      endif()
    endforeach()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

function(_zandle_check_core_links)
  get_property(cores GLOBAL PROPERTY ZANDLE_CORE_LIBRARIES)
  foreach(core IN LISTS cores)
    set(closure)
    _zandle_link_closure(${core} closure)
    foreach(t IN LISTS closure)
      get_target_property(real ${t} ALIASED_TARGET)
      if(NOT real)
        set(real ${t})
      endif()
      if(real MATCHES "^Qt6?::Widgets$" OR real MATCHES "_ui$")
        message(FATAL_ERROR "Core library ${core} links ${t}: core libraries link no widgets "
                            "(put the window code in the folder's ui library)")
      endif()
    endforeach()
  endforeach()
endfunction()
