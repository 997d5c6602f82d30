#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again; uses sudo when not run as root.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins libxkbcommon-dev fonts-dejavu-core
  scowl wordnet-base
  # The word lists of the other languages' dictionaries.
  wngerman wfrench wspanish witalian wportuguese wbrazilian wdutch wswedish wdanish wnorwegian
  libhunspell-dev hunspell-en-us libbenchmark-dev
  # Hunspell for each language bench_dictionary compares against (the game never uses it).
  hunspell-de-de hunspell-fr hunspell-es hunspell-it hunspell-pt-pt hunspell-pt-br hunspell-nl
  hunspell-sv hunspell-da hunspell-no
  lighttpd libsqlite3-dev libfcgi-dev curl python3
  xvfb xauth libsm-dev libice-dev
  iproute2
  desktop-file-utils appstream xdotool
  python3-pyatspi at-spi2-core dbus
  libminiupnpc-dev libnatpmp-dev miniupnpd-nftables miniupnpc nftables
  libicu-dev
  libqt6sql6-sqlite qt6-charts-dev
  # Qt Charts needs the OpenGL module's CMake files, which qt6-charts-dev does not pull in.
  libqt6opengl6-dev
)
# Building and checking the Debian packages (tools/package.sh).
if [ "${ZANDLE_PACKAGE:-0}" = 1 ]; then PKGS+=(lintian); fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
