#!/usr/bin/env bash
# How long a player whose link dropped takes to be back in its seat once the
# link returns: a host and a player (the net_peer helper, production
# time-outs) on two machines (network namespaces joined by a veth pair; needs
# root and nft). The player's packets are dropped by nftables inside its
# namespace for CUT seconds, then let through; the time from that moment to
# the player's "RESUMED" is printed for each try, then the median, with the
# machine's load average.
#
#   bench/session/reconnect.sh [BUILD_DIR=build] [TRIES=5] [CUT=20]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"
tries="${2:-5}"
cut_s="${3:-20}"
peer="$build/tests/bin/zandle_net_peer"
[ -x "$peer" ] || { echo "build zandle_net_peer first ($peer)"; exit 1; }

tag=$$
nh="zrbh$tag"; np="zrbp$tag"; work="$(mktemp -d)"
cleanup() {
  kill $(jobs -p) 2>/dev/null || true
  ip netns del "$nh" 2>/dev/null || true
  ip netns del "$np" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
ip netns add "$nh"; ip netns add "$np"
ip link add "zrbv$tag" type veth peer name "zrbw$tag"
ip link set "zrbv$tag" netns "$nh"; ip link set "zrbw$tag" netns "$np"
ip -n "$nh" addr add 10.98.0.1/24 dev "zrbv$tag"; ip -n "$np" addr add 10.98.0.2/24 dev "zrbw$tag"
for n in "$nh" "$np"; do ip -n "$n" link set lo up; done
ip -n "$nh" link set "zrbv$tag" up; ip -n "$np" link set "zrbw$tag" up

wait_line() {   # file, prefix, how many such lines, seconds
  local deadline=$(( $(date +%s) + $4 ))
  while [ "$(grep -c "^$2" "$1" || true)" -lt "$3" ]; do
    [ "$(date +%s)" -lt "$deadline" ] || { echo "no '$2' in $1"; cat "$1"; exit 1; }
    sleep 0.01
  done
}

ip netns exec "$nh" "$peer" host Bench > "$work/host" &
wait_line "$work/host" "PORT " 1 10
port="$(sed -n 's/^PORT //p' "$work/host")"
ip netns exec "$np" "$peer" join 10.98.0.1 "$port" Ana > "$work/ana" &
wait_line "$work/ana" "ID " 1 15

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg); links cut for $cut_s s"
results=()
for i in $(seq 1 "$tries"); do
  ip netns exec "$np" nft "add table inet zcut; add chain inet zcut i { type filter hook input priority 0; policy drop; }; add chain inet zcut o { type filter hook output priority 0; policy drop; }"
  sleep "$cut_s"
  t0=$(date +%s%N)
  ip netns exec "$np" nft delete table inet zcut
  wait_line "$work/ana" "RESUMED" "$i" 30
  t1=$(date +%s%N)
  ms=$(( (t1 - t0) / 1000000 ))
  results+=("$ms")
  echo "try $i: back after $ms ms (load $(cut -d' ' -f1 /proc/loadavg))"
  sleep 2
done
sorted=($(printf '%s\n' "${results[@]}" | sort -n))
echo "median: ${sorted[$(( ${#sorted[@]} / 2 ))]} ms of ${#sorted[@]} tries; load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
grep -q "^LEFT" "$work/host" && echo "the host announced a leave: not expected" || true
