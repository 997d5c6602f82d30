#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again; uses sudo when not run as root. With --list it only
# prints the packages, one a line.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins libxkbcommon-dev fonts-dejavu-core
  wordnet-base
  libhunspell-dev libbenchmark-dev
  lighttpd libsqlite3-dev libfcgi-dev curl python3
  # The list server's engine for several nodes (libpq), and the server the tests start on their own.
  libpq-dev postgresql-15
  # The list server's web page, looked at in a real headless browser by the tests.
  chromium chromium-driver python3-selenium
  xvfb xauth libsm-dev libice-dev
  iproute2
  desktop-file-utils appstream xdotool
  python3-pyatspi at-spi2-core dbus
  # The screen reader a round is played with in tests/accessibility (speech
  # goes to speech-dispatcher's dummy module: nothing is heard).
  orca speech-dispatcher
  libminiupnpc-dev libnatpmp-dev miniupnpd-nftables miniupnpc nftables
  libicu-dev
  libqt6sql6-sqlite qt6-charts-dev
  # Qt Charts needs the OpenGL module's CMake files, which qt6-charts-dev does not pull in.
  libqt6opengl6-dev
)
# Each language's word list, which its dictionary is built from, and the
# Hunspell dictionary bench_dictionary compares it with (the game never uses
# Hunspell), from the language table.
languages="$("$(dirname "$0")/language-table.sh" package; "$(dirname "$0")/language-table.sh" hunspell)"
mapfile -t language_packages <<<"$languages"
PKGS+=("${language_packages[@]}")
# Building and checking the Debian packages (tools/package.sh).
if [ "${ZANDLE_PACKAGE:-0}" = 1 ]; then PKGS+=(lintian); fi
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${PKGS[@]}"
  exit 0
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
