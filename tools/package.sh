#!/usr/bin/env bash
# Installs what is needed, builds the game and the list server in their own
# build folder (build-deb/, without tests) with the distribution's hardening
# flags, packs them into Debian packages
# (build-deb/zandle_<version>_amd64.deb, its data in
# build-deb/zandle-data_<version>_all.deb, and
# build-deb/zandle-listserver_<version>_amd64.deb) and checks each with
# lintian: an error or a warning, or a missing hardening feature, fails the
# build. The
# packaged game lives in /usr/games, where Debian keeps games.
set -euo pipefail
cd "$(dirname "$0")/.."
ZANDLE_PACKAGE=1 ./tools/install-deps.sh
BUILD="${ZANDLE_PACKAGE_BUILD_DIR:-build-deb}"
fail() { echo "FAIL: $*" >&2; exit 1; }

# dpkg-buildflags with every hardening feature: stack protector, fortified
# functions (_FORTIFY_SOURCE, which CMake reads from the compiler flags, not
# CPPFLAGS), read-only relocations with immediate binding (bindnow); Debian's
# compiler builds position-independent executables by default.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZANDLE_BUILD_TESTS=OFF -DZANDLE_BUILD_BENCH=OFF -DZANDLE_INSTALL_BINDIR=games \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS"
cmake --build "$BUILD" -j"$(nproc)"
(cd "$BUILD" && cpack -G DEB)

command -v lintian >/dev/null || fail "lintian is not installed"
for deb in "$BUILD"/zandle*_*.deb; do
  echo "lintian $deb"
  lintian --display-info --pedantic --tag-display-limit 0 "$deb" | tee "$BUILD/lintian.log" || true
  if grep -q '^[EW]: ' "$BUILD/lintian.log"; then fail "lintian reports errors or warnings for $deb"; fi
  if grep -q ' hardening-' "$BUILD/lintian.log"; then fail "$deb lacks a hardening feature"; fi
done
ls -1 "$BUILD"/zandle*_*.deb
