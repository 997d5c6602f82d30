#!/usr/bin/env bash
# Runs bench_listserver against the real list server: a lighttpd on a free
# 127.0.0.1 port in a temporary folder with the generated configuration,
# 10,000 mixed requests at 32 and at 128 at once, then stops the server.
#
#   bench/listserver/run.sh [BUILD_DIR=build] [MODE=fastcgi|cgi]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"
mode="${2:-fastcgi}"
cmake --build "$build" --target zandle_cgi bench_listserver >/dev/null
site="$(mktemp -d)"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cmake -DPORT="$port" -DSITE="$site" -DCGI_BIN="$build/server/cgi-bin" -DMODE="$mode" \
      -P "$source_dir/server/make-lighttpd-conf.cmake"
lighttpd -D -f "$site/lighttpd.conf" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$site"' EXIT
for _ in $(seq 50); do
  curl -s -o /dev/null --data-binary '=&servername=&game_status=MyIP' \
       "http://127.0.0.1:$port/cgi-bin/zandleserver/zandle.cgi" && break
  sleep 0.1
done
echo "list server: lighttpd $(lighttpd -v | sed -n 's/^lighttpd\/\([^ ]*\).*/\1/p'), mode $mode, $(nproc) cores"
status=0
for concurrency in 32 128; do
  "$build/bin/bench_listserver" "$port" "$concurrency" 10000 || status=1
done
exit "$status"
