# Writes a lighttpd configuration for the game list from lighttpd.conf.in.
#
#   cmake -DPORT=8080 -DSITE=/srv/zandle-list -DCGI_BIN=<build>/server/cgi-bin
#         [-DBIND=127.0.0.1] [-DTTL=900] [-DRUN_AS=www-data] [-DOUT=<file>]
#         [-DMODE=fastcgi|cgi] [-DPROCS=4] [-DCONNS_PER_ADDRESS=16]
#         [-DDB=postgresql:///zandle?host=/run/postgresql] [-DNODE=a]
#         [-DCAPACITY=20000] [-DPAGE=/games] [-DPROXY=10.0.0.5]
#         -P make-lighttpd-conf.cmake
#
# SITE holds the document root (SITE/htdocs), the error log, the list's
# database (unless DB names another: an SQLite file, or a PostgreSQL
# connection URI that several nodes share) and the FastCGI socket; it is
# created when missing. NODE names this node among several on one machine
# (their background checkers must not take each other for the same one).
# CAPACITY is the most entries the list holds; PAGE the path of the web page
# of open games. PROXY names the load balancer in front of this node: its
# connections must begin with the PROXY protocol's header (HAProxy's
# send-proxy), which tells the player's own address, the one the list goes
# by. OUT defaults to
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
if(NOT DEFINED CAPACITY OR CAPACITY STREQUAL "")
  set(CAPACITY 20000)
endif()
if(NOT CAPACITY MATCHES "^[0-9]+$" OR CAPACITY LESS 1)
  message(FATAL_ERROR "make-lighttpd-conf: CAPACITY must be a number of entries")
endif()
if(NOT DEFINED PAGE OR PAGE STREQUAL "")
  set(PAGE /games)
endif()
if(NOT PAGE MATCHES "^/[A-Za-z0-9_-]+$")
  message(FATAL_ERROR "make-lighttpd-conf: PAGE must be a path of one part, such as /games")
endif()
if(NOT DEFINED NODE)
  set(NODE "")
endif()
if(NOT NODE MATCHES "^[A-Za-z0-9_-]*$")
  message(FATAL_ERROR "make-lighttpd-conf: NODE must be letters, digits, - and _")
endif()
if(DEFINED PROXY AND NOT PROXY STREQUAL "")
  if(NOT PROXY MATCHES "^[0-9A-Fa-f.:]+$")
    message(FATAL_ERROR "make-lighttpd-conf: PROXY must be the load balancer's address")
  endif()
  set(ZANDLE_LIST_PROXY_LINES
"# Behind a load balancer (${PROXY}): its connections begin with the PROXY
# protocol's header, which gives the player's address. Anybody else who
# connects goes by its own address, whatever it sends.
server.modules += ( \"mod_extforward\" )
extforward.forwarder = ( \"${PROXY}\" => \"trust\" )
extforward.hap-PROXY = \"enable\"")
else()
  set(ZANDLE_LIST_PROXY_LINES "")
endif()
if(DEFINED DB)
  string(FIND "${DB}" "\"" db_quote)
  string(FIND "${DB}" "\\" db_backslash)
  if(NOT db_quote EQUAL -1 OR NOT db_backslash EQUAL -1)
    message(FATAL_ERROR "make-lighttpd-conf: DB must not hold quotes or backslashes")
  endif()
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
set(ZANDLE_LIST_CAPACITY "${CAPACITY}")
set(ZANDLE_LIST_PAGE "${PAGE}")
set(ZANDLE_LIST_PAGE_REGEX "${PAGE}")
set(ZANDLE_LIST_NODE "${NODE}")
if(DEFINED DB AND NOT DB STREQUAL "")
  set(ZANDLE_LIST_DB "${DB}")
else()
  set(ZANDLE_LIST_DB "${ZANDLE_LIST_SITE}/gamelist.sqlite")
endif()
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
  # The page goes to the same pool: the sockets lighttpd made for it, one a
  # process ("-0", "-1", ...), without a bin-path (the pool is started once).
  set(ZANDLE_LIST_PAGE_ALIAS "")
  set(page_hosts "")
  math(EXPR last_proc "${PROCS} - 1")
  foreach(proc RANGE ${last_proc})
    if(NOT proc EQUAL 0)
      string(APPEND page_hosts ",\n")
    endif()
    string(APPEND page_hosts
"    ( \"socket\" => \"${ZANDLE_LIST_SITE}/zandle-list.sock-${proc}\", \"check-local\" => \"disable\" )")
  endforeach()
  set(ZANDLE_LIST_PAGE_HANDLER "  fastcgi.server = ( \"${PAGE}\" => (\n${page_hosts}\n  ))")
else()
  set(ZANDLE_LIST_MODULE mod_cgi)
  set(ZANDLE_LIST_HANDLER "    cgi.assign = ( \".cgi\" => \"\" )")
  set(ZANDLE_LIST_PAGE_ALIAS ", \"${PAGE}\" => \"${ZANDLE_LIST_CGI_BIN}/zandleserver/zandle.cgi\"")
  set(ZANDLE_LIST_PAGE_HANDLER "  cgi.assign = ( \"\" => \"\" )")
endif()

file(MAKE_DIRECTORY "${ZANDLE_LIST_SITE}/htdocs")
configure_file("${CMAKE_CURRENT_LIST_DIR}/lighttpd.conf.in" "${OUT}" @ONLY)
get_filename_component(out_dir "${OUT}" DIRECTORY)
get_filename_component(ZANDLE_LIST_NFT_OUT "${out_dir}/connection-limit.nft" ABSOLUTE)
configure_file("${CMAKE_CURRENT_LIST_DIR}/connection-limit.nft.in" "${ZANDLE_LIST_NFT_OUT}" @ONLY)
