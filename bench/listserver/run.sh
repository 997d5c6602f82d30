#!/usr/bin/env bash
# Runs bench_listserver against the real list server: lighttpd with the
# generated configuration on a free port in a temporary folder, then stops it.
#
#   bench/listserver/run.sh [BUILD_DIR=build] [MODE=fastcgi|cgi] [scale]
#
# With "scale" (root only: PostgreSQL's server runs as the postgres account)
# it runs instead the list at scale, side by side: 1,000,000 listed games in
# a PostgreSQL cluster of its own (a temporary folder, a Unix socket, no TCP)
# and 100,000 in an SQLite file, each behind two nodes (two lighttpd servers
# with their FastCGI pools on one database): List searches (16 at once),
# List as older copies ask, and searches/Start/Stop 7:2:1 at 128 at once,
# requests to the two nodes in turn (each node a pool of 2 FastCGI processes).
# The figures end in one table.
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
scale="${3:-}"
root=0
[ "$(id -u)" -eq 0 ] && root=1

if [ "$root" = 1 ] && [ -z "${ZANDLE_BENCH_NAMESPACE:-}" ]; then
  cmake --build "$build" --target zandle_cgi bench_listserver >/dev/null
  ns="zlb$$"
  ip netns add "$ns"
  trap 'ip netns del "$ns" 2>/dev/null || true' EXIT
  ip -n "$ns" link set lo up
  status=0
  ZANDLE_BENCH_NAMESPACE="$ns" ip netns exec "$ns" "$0" "$build" "$mode" $scale || status=$?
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

# Starts a fresh list server; sets port and site. Optional: the address to
# listen on, then the database, the node's name and its capacity.
start_server() {
  site="$(mktemp -d)"
  sites+=("$site")
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  local extra=()
  if [ -n "${2:-}" ]; then extra+=("-DDB=$2" "-DNODE=${3:-}" "-DCAPACITY=${4:-20000}" "-DTTL=86400" "-DPROCS=2"); fi
  cmake -DPORT="$port" -DBIND="${1:-127.0.0.1}" -DSITE="$site" -DCGI_BIN="$build/server/cgi-bin" -DMODE="$mode" \
        "${extra[@]}" -P "$source_dir/server/make-lighttpd-conf.cmake"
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

if [ "$scale" = scale ]; then
  [ "$root" = 1 ] || { echo "the scale runs start PostgreSQL as the postgres account: run as root" >&2; exit 2; }
  pg_bin=/usr/lib/postgresql/15/bin
  # Fewer games for a quick look at the set-up: ZANDLE_BENCH_PG_GAMES, ZANDLE_BENCH_SQLITE_GAMES.
  pg_games="${ZANDLE_BENCH_PG_GAMES:-1000000}"
  sqlite_games="${ZANDLE_BENCH_SQLITE_GAMES:-100000}"
  figures="$(mktemp -d)"
  sites+=("$figures")
  # Runs the three loads against two nodes on database $1, their figures in $figures/$2.
  scale_loads() {
    start_server 127.0.0.1 "$1" a 2000000
    local first="$port"
    start_server 127.0.0.1 "$1" b 2000000
    local ports="$first,$port"
    load
    "$bench" search "$ports" 16 20000 | tee -a "$figures/$2" | grep -v '^figure' || status=1
    load
    "$bench" plain "$ports" 16 2000 | tee -a "$figures/$2" | grep -v '^figure' || status=1
    load
    "$bench" scaled "$ports" 128 20000 | tee -a "$figures/$2" | grep -v '^figure' || status=1
    load
    stop_server
    stop_server
  }

  pg_dir="$(mktemp -d /tmp/zlbpg.XXXXXX)"
  sites+=("$pg_dir")
  chown postgres "$pg_dir"
  runuser -u postgres -- "$pg_bin/initdb" -D "$pg_dir/data" -A trust -U zandle >/dev/null
  runuser -u postgres -- "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/log" -w \
    -o "-k $pg_dir -c listen_addresses='' -c shared_buffers=256MB -c max_connections=200" start >/dev/null
  stop_postgres() { runuser -u postgres -- "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop >/dev/null 2>&1 || true; }
  trap 'stop_postgres; cleanup' EXIT
  psql -q -h "$pg_dir" -U zandle -d postgres -c 'CREATE DATABASE list' >/dev/null
  echo "PostgreSQL $(runuser -u postgres -- "$pg_bin/postgres" --version | sed 's/^[^0-9]*\([0-9.]*\).*/\1/'), $pg_games listed games, two nodes:"
  "$bench" seed "postgresql:///list?host=$pg_dir&user=zandle" "$pg_games" || status=1
  scale_loads "postgresql:///list?host=$pg_dir&user=zandle" postgresql
  stop_postgres

  echo "SQLite, $sqlite_games listed games, two nodes on one file:"
  "$bench" seed "$figures/list.sqlite" "$sqlite_games" || status=1
  scale_loads "$figures/list.sqlite" sqlite

  value() { sed -n "s/^figure $2 //p" "$figures/$1" | tail -1; }
  echo
  printf '%-44s | %-24s | %-24s | %s\n' "" "PostgreSQL, $pg_games games" "SQLite, $sqlite_games games" \
    "bound (PostgreSQL)"
  printf '%-44s | %-24s | %-24s | %s\n' "List searches, 16 at once: p50 / p99 (ms)" \
    "$(value postgresql search_p50) / $(value postgresql search_p99)" \
    "$(value sqlite search_p50) / $(value sqlite search_p99)" "5 / 20"
  printf '%-44s | %-24s | %-24s | %s\n' "  requests/s, errors" \
    "$(value postgresql search_rate), $(value postgresql search_errors)" \
    "$(value sqlite search_rate), $(value sqlite search_errors)" ""
  printf '%-44s | %-24s | %-24s | %s\n' "  answer: entries, bytes" \
    "$(value postgresql search_entries), $(value postgresql search_bytes)" \
    "$(value sqlite search_entries), $(value sqlite search_bytes)" ""
  printf '%-44s | %-24s | %-24s | %s\n' "List as older copies ask: p50 / p99 (ms)" \
    "$(value postgresql plain_p50) / $(value postgresql plain_p99)" \
    "$(value sqlite plain_p50) / $(value sqlite plain_p99)" ""
  printf '%-44s | %-24s | %-24s | %s\n' "  answer: entries, bytes" \
    "$(value postgresql plain_entries), $(value postgresql plain_bytes)" \
    "$(value sqlite plain_entries), $(value sqlite plain_bytes)" ""
  printf '%-44s | %-24s | %-24s | %s\n' "searches/Start/Stop 7:2:1, 128 at once: req/s" \
    "$(value postgresql mixed_rate)" "$(value sqlite mixed_rate)" "5,000"
  printf '%-44s | %-24s | %-24s | %s\n' "  errors" \
    "$(value postgresql mixed_errors)" "$(value sqlite mixed_errors)" "0"
  printf '%-44s | %-24s | %-24s | %s\n' "  p50 / p99 (ms)" \
    "$(value postgresql mixed_p50) / $(value postgresql mixed_p99)" \
    "$(value sqlite mixed_p50) / $(value sqlite mixed_p99)" ""
  exit "$status"
fi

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
