#!/usr/bin/env bash
# Guards the install tree: `cmake --install` into a temporary prefix must give
# a program that starts from bin/ and finds its data in share/zandle/ (a wrong
# lookup stops it with "dictionary missing"), keeps its high scores in the
# per-user data folder, and ships a launcher entry and metainfo that the
# desktop's validators accept.
#   check-install.sh <build folder>
set -euo pipefail
BUILD="$1"
WORK="$(mktemp -d)"
cleanup() {
  if [ -n "${GAME_PID:-}" ]; then kill "$GAME_PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
PREFIX="$WORK/prefix"
fail() { echo "FAIL: $*" >&2; exit 1; }

# The program and its data are packaged apart (zandle, zandle-data); an
# installed game has both.
cmake --install "$BUILD" --prefix "$PREFIX" --component game >/dev/null
cmake --install "$BUILD" --prefix "$PREFIX" --component data >/dev/null

for f in bin/zandle share/zandle/spellcheck.dct share/zandle/spellcheck-LICENSE.txt \
         share/zandle/definitions.dat share/zandle/definitions-LICENSE.txt \
         share/zandle/Wave1.wav share/zandle/Wave13.wav share/zandle/help/index.html \
         share/applications/com.tolvanesoftware.Zandle.desktop \
         share/metainfo/com.tolvanesoftware.Zandle.metainfo.xml \
         share/icons/hicolor/scalable/apps/zandle.svg share/icons/hicolor/16x16/apps/zandle.png \
         share/icons/hicolor/48x48/apps/zandle.png share/icons/hicolor/256x256/apps/zandle.png \
         share/man/man6/zandle.6.gz; do
  [ -s "$PREFIX/$f" ] || fail "$f is not installed"
done
[ ! -e "$PREFIX/bin/spellcheck.dct" ] || fail "data files landed in bin/"
# Every other language of the language table: its dictionary, its list's
# licence beside it, and the copyright file's line for it.
codes="$("$(dirname "$0")/../../tools/language-table.sh" code)"
for code in $codes; do
  [ "$code" = en ] && continue
  for f in "share/zandle/spellcheck-$code.dct" "share/zandle/spellcheck-$code-LICENSE.txt"; do
    [ -s "$PREFIX/$f" ] || fail "$f is not installed"
  done
  grep -q "^  /usr/share/zandle/spellcheck-$code.dct  " "$PREFIX/share/doc/zandle/copyright" \
    || fail "the copyright file does not say which licence holds for spellcheck-$code.dct"
done
gzip -t "$PREFIX/share/man/man6/zandle.6.gz" || fail "the manual page is not a valid gzip file"

desktop-file-validate "$PREFIX/share/applications/com.tolvanesoftware.Zandle.desktop" \
  || fail "desktop-file-validate rejects the launcher entry"
appstreamcli validate --no-net "$PREFIX/share/metainfo/com.tolvanesoftware.Zandle.metainfo.xml" \
  || fail "appstreamcli rejects the metainfo"

# --help and --version work without any display.
version="$(env -u DISPLAY -u QT_QPA_PLATFORM "$PREFIX/bin/zandle" --version)"
expected="$(sed -n 's/^project(Zandle VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")"
[ "$version" = "Zandle $expected" ] || fail "--version printed '$version', expected 'Zandle $expected'"
env -u DISPLAY -u QT_QPA_PLATFORM "$PREFIX/bin/zandle" --help | grep -q -- '--version' \
  || fail "--help does not list --version"
if env -u DISPLAY "$PREFIX/bin/zandle" -platform offscreen --no-such-option >/dev/null 2>&1; then
  fail "an unknown option was accepted"
fi

# Started from the install tree under a real X server, the main window opens
# (it opens only once the dictionary is loaded) and the high-score file is
# created in the user's data folder.
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_CONFIG_HOME="$WORK/home/config"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
export PREFIX
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  QT_QPA_PLATFORM=xcb "$PREFIX/bin/zandle" >"$HOME/zandle.log" 2>&1 &
  pid=$!
  found=1
  if timeout 30 xdotool search --sync --onlyvisible --name "\(Single Player\)" >/dev/null; then found=0; fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit $found
' || { cat "$HOME/zandle.log" >&2 || true; fail "the installed program did not open its main window"; }
[ -s "$XDG_DATA_HOME/Zandle/hscores" ] || fail "no high-score file in the per-user data folder"
[ ! -e "$PREFIX/share/zandle/hscores" ] || fail "the high-score file was written into the shared data folder"
echo "install tree OK"
