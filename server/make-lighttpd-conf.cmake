# Writes a lighttpd configuration for the game list from lighttpd.conf.in.
#
#   cmake -DPORT=8080 -DSITE=/srv/zandle-list -DCGI_BIN=<build>/server/cgi-bin
#         [-DBIND=127.0.0.1] [-DTTL=21600] [-DRUN_AS=www-data] [-DOUT=<file>]
#         -P make-lighttpd-conf.cmake
#
# SITE holds the document root (SITE/htdocs), the error log and the list's
# database; it is created when missing. OUT defaults to SITE/lighttpd.conf.
# RUN_AS names the user and group the server drops to when started as root.

foreach(required PORT SITE CGI_BIN)
  if(NOT DEFINED ${required} OR "${${required}}" STREQUAL "")
    message(FATAL_ERROR "make-lighttpd-conf: -D${required}=... is required")
  endif()
endforeach()
if(NOT PORT MATCHES "^[0-9]+$" OR PORT LESS 1 OR PORT GREATER 65535)
  message(FATAL_ERROR "make-lighttpd-conf: PORT must be 1..65535")
endif()
if(NOT DEFINED BIND OR BIND STREQUAL "")
  set(BIND 127.0.0.1)
endif()
if(NOT DEFINED TTL OR TTL STREQUAL "")
  set(TTL 21600)
endif()
if(NOT TTL MATCHES "^[0-9]+$")
  message(FATAL_ERROR "make-lighttpd-conf: TTL must be a number of seconds")
endif()
if(NOT DEFINED OUT OR OUT STREQUAL "")
  set(OUT "${SITE}/lighttpd.conf")
endif()

get_filename_component(ZANDLE_LIST_SITE "${SITE}" ABSOLUTE)
get_filename_component(ZANDLE_LIST_CGI_BIN "${CGI_BIN}" ABSOLUTE)
set(ZANDLE_LIST_PORT "${PORT}")
set(ZANDLE_LIST_BIND "${BIND}")
set(ZANDLE_LIST_TTL "${TTL}")
if(DEFINED RUN_AS AND NOT RUN_AS STREQUAL "")
  set(ZANDLE_LIST_USER_LINES "server.username = \"${RUN_AS}\"\nserver.groupname = \"${RUN_AS}\"")
else()
  set(ZANDLE_LIST_USER_LINES "")
endif()

file(MAKE_DIRECTORY "${ZANDLE_LIST_SITE}/htdocs")
configure_file("${CMAKE_CURRENT_LIST_DIR}/lighttpd.conf.in" "${OUT}" @ONLY)
