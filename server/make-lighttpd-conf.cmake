# Writes a lighttpd configuration for the game list from lighttpd.conf.in.
#
#   cmake -DPORT=8080 -DSITE=/srv/zandle-list -DCGI_BIN=<build>/server/cgi-bin
#         [-DBIND=127.0.0.1] [-DTTL=900] [-DRUN_AS=www-data] [-DOUT=<file>]
#         [-DMODE=fastcgi|cgi] [-DPROCS=4] [-DCONNS_PER_ADDRESS=16]
#         -P make-lighttpd-conf.cmake
#
# SITE holds the document root (SITE/htdocs), the error log, the list's
# database and the FastCGI socket; it is created when missing. OUT defaults to
# SITE/lighttpd.conf. RUN_AS names the user and group the server drops to when
# started as root (it must own SITE). MODE fastcgi (the default) keeps a fixed
# pool of PROCS program processes (each serving several requests at once);
# MODE cgi starts one per request (for a program built without libfcgi-dev).
#
# Beside OUT it also writes connection-limit.nft, the firewall rules that hold
# one address to CONNS_PER_ADDRESS connections (load it with nft -f).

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
  set(TTL 900)
endif()
if(NOT DEFINED MODE OR MODE STREQUAL "")
  set(MODE fastcgi)
endif()
if(NOT MODE MATCHES "^(fastcgi|cgi)$")
  message(FATAL_ERROR "make-lighttpd-conf: MODE must be fastcgi or cgi")
endif()
if(NOT DEFINED PROCS OR PROCS STREQUAL "")
  set(PROCS 4)
endif()
if(NOT DEFINED CONNS_PER_ADDRESS OR CONNS_PER_ADDRESS STREQUAL "")
  set(CONNS_PER_ADDRESS 16)
endif()
if(NOT CONNS_PER_ADDRESS MATCHES "^[0-9]+$" OR CONNS_PER_ADDRESS LESS 1 OR CONNS_PER_ADDRESS GREATER 1000)
  message(FATAL_ERROR "make-lighttpd-conf: CONNS_PER_ADDRESS must be 1..1000")
endif()
if(NOT PROCS MATCHES "^[0-9]+$" OR PROCS LESS 1 OR PROCS GREATER 64)
  message(FATAL_ERROR "make-lighttpd-conf: PROCS must be 1..64")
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
set(ZANDLE_LIST_CONNS_PER_ADDRESS "${CONNS_PER_ADDRESS}")
if(DEFINED RUN_AS AND NOT RUN_AS STREQUAL "")
  set(ZANDLE_LIST_USER_LINES "server.username = \"${RUN_AS}\"\nserver.groupname = \"${RUN_AS}\"")
else()
  set(ZANDLE_LIST_USER_LINES "")
endif()

if(MODE STREQUAL "fastcgi")
  set(ZANDLE_LIST_MODULE mod_fastcgi)
  set(ZANDLE_LIST_HANDLER
"    fastcgi.server = ( \"/cgi-bin/zandleserver/zandle.cgi\" => ((
      \"socket\"      => \"${ZANDLE_LIST_SITE}/zandle-list.sock\",
      \"bin-path\"    => \"${ZANDLE_LIST_CGI_BIN}/zandleserver/zandle.cgi\",
      # A fixed pool: lighttpd starts min-procs processes (4 unless told).
      \"min-procs\"   => ${PROCS},
      \"max-procs\"   => ${PROCS},
      \"check-local\" => \"disable\"
    )))")
else()
  set(ZANDLE_LIST_MODULE mod_cgi)
  set(ZANDLE_LIST_HANDLER "    cgi.assign = ( \".cgi\" => \"\" )")
endif()

file(MAKE_DIRECTORY "${ZANDLE_LIST_SITE}/htdocs")
configure_file("${CMAKE_CURRENT_LIST_DIR}/lighttpd.conf.in" "${OUT}" @ONLY)
get_filename_component(out_dir "${OUT}" DIRECTORY)
get_filename_component(ZANDLE_LIST_NFT_OUT "${out_dir}/connection-limit.nft" ABSOLUTE)
configure_file("${CMAKE_CURRENT_LIST_DIR}/connection-limit.nft.in" "${ZANDLE_LIST_NFT_OUT}" @ONLY)
