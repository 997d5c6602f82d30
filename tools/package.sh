#!/usr/bin/env bash
# Installs what is needed, builds the game and the list server in their own
# build folder (build-deb/, without tests) and packs them into Debian
# packages: build-deb/zandle_<version>_amd64.deb and
# build-deb/zandle-listserver_<version>_amd64.deb. The packaged game lives in
# /usr/games, where Debian keeps games.
set -euo pipefail
cd "$(dirname "$0")/.."
ZANDLE_PACKAGE=1 ./tools/install-deps.sh
BUILD="${ZANDLE_PACKAGE_BUILD_DIR:-build-deb}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZANDLE_BUILD_TESTS=OFF -DZANDLE_BUILD_BENCH=OFF -DZANDLE_INSTALL_BINDIR=games
cmake --build "$BUILD" -j"$(nproc)"
(cd "$BUILD" && cpack -G DEB)
ls -1 "$BUILD"/zandle*_*.deb
