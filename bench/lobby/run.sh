#!/usr/bin/env bash
# Runs bench_public_list between two machines (network namespaces; needs root):
# the joining machine runs the join window and the real list server (lighttpd
# with the generated configuration, FastCGI) on 127.0.0.1; the other machine
# (10.97.0.2) hosts one live game. The dead listed hosts are addresses of
# 198.18.0.0/15, routed to the other machine, which drops their packets.
#
#   bench/lobby/run.sh [BUILD_DIR=build]
#
# Scenarios:
#   199 dead listed + 1 live (the live one listed last);
#   999 dead listed + 1 live at an open-file limit of 1,024 (the live one last);
#   20,000 listed, of which the list server answers the newest 1,000;
#   a list server of the bench's own answering 20,000 entries: the live game
#   first, 1,000th (the last host a refresh searches; 8 refreshes one after
#   another) and last (not searched).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"
[ "$(id -u)" -eq 0 ] || { echo "bench/lobby/run.sh needs root (network namespaces)" >&2; exit 2; }

if [ -z "${ZANDLE_BENCH_NAMESPACE:-}" ]; then
  cmake --build "$build" --target zandle_cgi bench_public_list zandle_net_peer >/dev/null
  tag=$$
  join_ns="zpj$tag"
  hosts_ns="zph$tag"
  cleanup_ns() {
    ip netns pids "$hosts_ns" 2>/dev/null | xargs -r kill 2>/dev/null || true
    ip netns del "$join_ns" 2>/dev/null || true
    ip netns del "$hosts_ns" 2>/dev/null || true
  }
  trap cleanup_ns EXIT
  ip netns add "$join_ns"
  ip netns add "$hosts_ns"
  ip link add "zpjv$tag" type veth peer name "zphv$tag"
  ip link set "zpjv$tag" netns "$join_ns"
  ip link set "zphv$tag" netns "$hosts_ns"
  ip -n "$join_ns" addr add 10.97.0.1/24 dev "zpjv$tag"
  ip -n "$hosts_ns" addr add 10.97.0.2/24 dev "zphv$tag"
  for ns in "$join_ns" "$hosts_ns"; do ip -n "$ns" link set lo up; done
  ip -n "$join_ns" link set "zpjv$tag" up
  ip -n "$hosts_ns" link set "zphv$tag" up
  # The dead hosts: routed to the other machine, which drops their packets.
  ip -n "$join_ns" route add 198.18.0.0/15 via 10.97.0.2
  printf 'table inet dead {\n  chain prerouting {\n    type filter hook prerouting priority -300; policy accept;\n    ip daddr 198.18.0.0/15 drop\n  }\n}\n' \
    | ip netns exec "$hosts_ns" nft -f -
  # The live game.
  ip netns exec "$hosts_ns" "$build/tests/bin/zandle_net_peer" host "Live Game" >/dev/null &
  sleep 1
  status=0
  ZANDLE_BENCH_NAMESPACE="$join_ns" ip netns exec "$join_ns" "$0" "$build" || status=$?
  exit "$status"
fi

bench="$build/bin/bench_public_list"
live=10.97.0.2
site=""
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  if [ -n "$site" ]; then rm -rf "$site"; fi
}
trap cleanup EXIT

start_server() {
  site="$(mktemp -d)"
  port=8080
  cmake -DPORT="$port" -DSITE="$site" -DCGI_BIN="$build/server/cgi-bin" -DMODE=fastcgi \
        -P "$source_dir/server/make-lighttpd-conf.cmake"
  lighttpd -D -f "$site/lighttpd.conf" &
  server=$!
  for _ in $(seq 50); do
    curl -s -o /dev/null --data-binary '=&servername=&netport=&game_status=List' \
         "http://127.0.0.1:$port/cgi-bin/zandleserver/zandle.cgi" && break
    sleep 0.1
  done
}
stop_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
  rm -rf "$site"
  site=""
}
# Lists <dead> dead hosts and the live one, with <newer> of the dead ones
# listed after it (the answer is newest first, so the live game comes after
# <newer> dead ones).
fill() {
  python3 - "$site/gamelist.sqlite" "$1" "$2" "$live" <<'EOF'
import sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], timeout=10)
dead, newer, live = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
started = int(time.time()) - 60
names = ["198.18.%d.%d" % (i // 250, i % 250 + 1) for i in range(dead)]
rows = names[:dead - newer] + [live] + names[dead - newer:]
db.executemany("INSERT INTO servers (address, servername, netport, started, network, port, listed) "
               "VALUES (?, 'Game', '0', ?, '', 47624, 1)", [(a, started) for a in rows])
db.execute("UPDATE meta SET value = value + 1 WHERE key = 'list_version'")
db.commit()
EOF
}
# Still listed a while after the refresh: the dead hosts the list server has not yet dropped.
listed() {
  python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT COUNT(*) FROM servers WHERE listed = 1").fetchone()[0])' \
    "$site/gamelist.sqlite"
}

echo "public list refresh, $(nproc) cores, lighttpd $(lighttpd -v | sed -n 's/^lighttpd\/\([^ ]*\).*/\1/p')"
status=0

start_server
fill 199 199
"$bench" "199 dead + 1 live" list "127.0.0.1:$port" || status=1
sleep 30
echo "  still listed 30 s after the refresh: $(listed) of 200"
stop_server

start_server
fill 999 999
prlimit --nofile=1024:1024 "$bench" "999 dead + 1 live" list "127.0.0.1:$port" || status=1
stop_server

start_server
fill 19999 999
"$bench" "20,000 listed, the live game the 1,000th newest (the list server answers the newest 1,000)" list "127.0.0.1:$port" || status=1
stop_server

prlimit --nofile=1024:1024 "$bench" "20,000 entries in one answer, the live game first" answer 20000 "$live" 0 || status=1
prlimit --nofile=1024:1024 "$bench" "20,000 entries in one answer, the live game 1,000th, refreshed 8 times" \
  answer 20000 "$live" 999 8 || status=1
# Past the most hosts one refresh searches: the live game is not reached.
prlimit --nofile=1024:1024 "$bench" "20,000 entries in one answer, the live game last" answer 20000 "$live" || true
exit "$status"
