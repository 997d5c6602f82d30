#!/usr/bin/env bash
# Runs bench_listserver against the real list server: lighttpd with the
# generated configuration on a free port in a temporary folder, then stops it.
#
#   bench/listserver/run.sh [BUILD_DIR=build] [MODE=fastcgi|cgi]
#
# Scenarios: 10,000 mixed List/Start/Stop requests at 32 and at 128 at once;
# List alone with 20,000 listed games at 32 at once. As root it runs in a
# network namespace of its own with the generated per-address connection
# limit loaded (connection-limit.nft), and adds: one client holding 1,500
# slow connections (headers, then bodies) while another asks for the list; and
# 199 dead hosts (a second namespace that drops their packets) reported as the
# join window reports them, while another client asks for the list.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"
mode="${2:-fastcgi}"
root=0
[ "$(id -u)" -eq 0 ] && root=1

if [ "$root" = 1 ] && [ -z "${ZANDLE_BENCH_NAMESPACE:-}" ]; then
  cmake --build "$build" --target zandle_cgi bench_listserver >/dev/null
  ns="zlb$$"
  ip netns add "$ns"
  trap 'ip netns del "$ns" 2>/dev/null || true' EXIT
  ip -n "$ns" link set lo up
  status=0
  ZANDLE_BENCH_NAMESPACE="$ns" ip netns exec "$ns" "$0" "$build" "$mode" || status=$?
  exit "$status"
fi
[ -n "${ZANDLE_BENCH_NAMESPACE:-}" ] || cmake --build "$build" --target zandle_cgi bench_listserver >/dev/null

bench="$build/bin/bench_listserver"
sites=()
servers=()
hosts_ns=""
cleanup() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  for site in "${sites[@]}"; do rm -rf "$site"; done
  if [ -n "$hosts_ns" ]; then ip netns del "$hosts_ns" 2>/dev/null || true; fi
}
trap cleanup EXIT

# Starts a fresh list server; sets port and site.
start_server() {
  site="$(mktemp -d)"
  sites+=("$site")
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  cmake -DPORT="$port" -DBIND="${1:-127.0.0.1}" -DSITE="$site" -DCGI_BIN="$build/server/cgi-bin" -DMODE="$mode" \
        -P "$source_dir/server/make-lighttpd-conf.cmake"
  if [ "$root" = 1 ]; then nft -f "$site/connection-limit.nft"; fi
  lighttpd -D -f "$site/lighttpd.conf" &
  servers+=($!)
  for _ in $(seq 50); do
    curl -s -o /dev/null --data-binary '=&servername=&netport=&game_status=List' \
         "http://127.0.0.1:$port/cgi-bin/zandleserver/zandle.cgi" && break
    sleep 0.1
  done
}
stop_server() {
  local pid="${servers[-1]}"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  unset 'servers[-1]'
  if [ "$root" = 1 ]; then nft delete table inet "zandle_list_$port" 2>/dev/null || true; fi
}
load() { echo "  (load average: $(cut -d' ' -f1-3 /proc/loadavg))"; }

echo "list server: lighttpd $(lighttpd -v | sed -n 's/^lighttpd\/\([^ ]*\).*/\1/p'), mode $mode, $(nproc) cores"
status=0

start_server
load
for concurrency in 32 128; do
  "$bench" mixed "$port" "$concurrency" 10000 || status=1
done
load
stop_server

start_server
"$bench" fill "$port" 20000 || status=1
load
"$bench" list "$port" 32 20000 || status=1
load
if [ "$root" = 1 ]; then
  "$bench" slowloris "$port" 1500 30 header || status=1
  load
  "$bench" slowloris "$port" 1500 30 body || status=1
  load
fi
stop_server

if [ "$root" = 1 ]; then
  # 200 listed hosts in a second namespace: 199 drop every packet, one plays.
  hosts_ns="zlh$$"
  ip netns add "$hosts_ns"
  ip link add "zlbv$$" type veth peer name "zlhv$$"
  ip link set "zlhv$$" netns "$hosts_ns"
  ip addr add 10.97.0.1/16 dev "zlbv$$"
  ip link set "zlbv$$" up
  ip -n "$hosts_ns" link set lo up
  for i in $(seq 200); do ip -n "$hosts_ns" addr add "10.97.1.$i/16" dev "zlhv$$"; done
  ip -n "$hosts_ns" link set "zlhv$$" up
  printf 'table inet dead {\n  chain input {\n    type filter hook input priority 0; policy accept;\n    ip daddr 10.97.1.1-10.97.1.199 drop\n  }\n}\n' \
    | ip netns exec "$hosts_ns" nft -f -
  ip netns exec "$hosts_ns" python3 -c '
import socket
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("10.97.1.200", 47624)); s.listen(64)
while True: s.accept()[0].close()' &
  servers+=($!)
  start_server 0.0.0.0
  python3 - "$site/gamelist.sqlite" <<'EOF'
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], timeout=10)
now = int(time.time())
for i in range(1, 201):
    db.execute("INSERT INTO servers (address, servername, netport, started, network, port, listed) "
               "VALUES (?, 'Game', '0', ?, '10.97.1', 47624, 1)", ("10.97.1.%d" % i, now - 120))
db.execute("UPDATE meta SET value = value + 1 WHERE key = 'list_version'")
db.commit()
EOF
  seq 199 | sed 's/^/10.97.1./' > "$site/dead.txt"
  "$bench" reports "$port" "$site/dead.txt" || status=1
  load
  stop_server
fi
exit "$status"
