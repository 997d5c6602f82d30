# Configures the probe project and builds each of its libraries; a library
# with a planted widget include must fail with the guard's own message, the
# clean one must build, and a core library linking a widget library must
# stop the configuration.
file(REMOVE_RECURSE "${PROBE_BINARY}")

function(configure_probe link_widgets result_var output_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${PROBE_SOURCE}" -B "${PROBE_BINARY}" -G "${GENERATOR}"
            -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCORE_MODULE=${CORE_MODULE}
            -DPROBE_LINK_WIDGETS=${link_widgets}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

function(build_probe target result_var output_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} --build "${PROBE_BINARY}" --target ${target}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures)

configure_probe(OFF result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The probe project did not configure:\n${output}")
endif()

# A core library without widgets builds.
build_probe(clean_core result output)
if(NOT result EQUAL 0)
  list(APPEND failures "clean_core failed to build:\n${output}")
endif()

# target | what stops it (a part of its message)
set(plants
  "direct_include|Core library direct_include includes Qt Widgets"
  "unused_header|Core library unused_header includes Qt Widgets"
  "through_header|a core library includes Qt Widgets"
  "bare_name|a core library includes Qt Widgets")
foreach(plant IN LISTS plants)
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 target)
  list(GET parts 1 expected)
  build_probe(${target} result output)
  if(result EQUAL 0)
    list(APPEND failures "${target} built although it includes Qt Widgets")
  elseif(NOT output MATCHES "${expected}")
    list(APPEND failures "${target} failed, but not for its widget include:\n${output}")
  else()
    message(STATUS "${target}: stopped as it should")
  endif()
endforeach()

# A core library that links a widget library does not configure.
configure_probe(ON result output)
if(result EQUAL 0)
  list(APPEND failures "a core library linking a ui library configured")
elseif(NOT output MATCHES "Core library links_widgets links")
  list(APPEND failures "linking a ui library failed, but not for the link:\n${output}")
else()
  message(STATUS "links_widgets: stopped as it should")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
