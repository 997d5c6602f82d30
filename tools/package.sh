#!/usr/bin/env bash
# Installs what is needed, builds the game and the list server and packs them
# into Debian packages: build/zandle_<version>_amd64.deb and
# build/zandle-listserver_<version>_amd64.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
ZANDLE_PACKAGE=1 ./tools/install-deps.sh
BUILD="${ZANDLE_BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD" -j"$(nproc)"
(cd "$BUILD" && cpack -G DEB)
ls -1 "$BUILD"/zandle*_*.deb
