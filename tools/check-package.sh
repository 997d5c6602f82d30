#!/usr/bin/env bash
# Builds the Debian packages (package.sh checks them with lintian), installs
# them with apt as a user would, and starts the installed game under Xvfb; the
# list server's lighttpd snippet must pass lighttpd's own check, and lighttpd's
# set-up must still load once the list server is removed and purged with its
# snippet enabled. Run by .ci/run when ZANDLE_PACKAGE=1 (it installs into the
# system: root only). Removes both packages again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${ZANDLE_PACKAGE_BUILD_DIR:-build-deb}"
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root: the packages are installed into the system"

./tools/package.sh
version="$(sed -n 's/^project(Zandle VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
game_deb="$BUILD/zandle_${version}_amd64.deb"
data_deb="$BUILD/zandle-data_${version}_all.deb"
server_deb="$BUILD/zandle-listserver_${version}_amd64.deb"
[ -f "$game_deb" ] || fail "$game_deb was not built"
[ -f "$data_deb" ] || fail "$data_deb was not built"
[ -f "$server_deb" ] || fail "$server_deb was not built"

dpkg-deb -f "$game_deb" Depends | grep -q 'libqt6widgets6' \
  || fail "the game's dependencies do not name the Qt libraries it links"
# History opens its database through Qt's SQLite plugin, which no linked
# library names: a Recommends would be lost to --no-install-recommends.
dpkg-deb -f "$game_deb" Depends | grep -q 'libqt6sql6-sqlite' \
  || fail "the game does not depend on the SQLite driver History needs"
dpkg-deb -f "$game_deb" Depends | grep -q "zandle-data (= $version)" \
  || fail "the game does not depend on its own version's data"
[ "$(dpkg-deb -f "$data_deb" Architecture)" = all ] || fail "the data package is not arch:all"
dpkg-deb -c "$game_deb" | grep -q ' ./usr/share/zandle/' && fail "the game's package carries data of zandle-data"
dpkg-deb -c "$data_deb" | grep -v ' ./usr/share/\(zandle\|doc\)/' | grep -q '^-' \
  && fail "the data package carries files outside /usr/share/zandle"

WORK="$(mktemp -d)"
cleanup() {
  export DEBIAN_FRONTEND=noninteractive
  if [ -e /etc/lighttpd/conf-enabled/50-zandle-listserver.conf ]; then
    lighty-disable-mod zandle-listserver >/dev/null 2>&1 || true
  fi
  if [ "${CGI_WAS_ENABLED:-1}" = 0 ]; then lighty-disable-mod cgi >/dev/null 2>&1 || true; fi
  apt-get purge -y -q zandle zandle-data zandle-listserver >/dev/null 2>&1 || true
  rm -rf "$WORK"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive
# Without recommends, as a minimal system installs: History's driver still comes.
apt-get install -y -q --no-install-recommends "./$game_deb" "./$data_deb" "./$server_deb"
dpkg -s libqt6sql6-sqlite >/dev/null 2>&1 || fail "libqt6sql6-sqlite was not installed with the game"

[ -x /usr/games/zandle ] || fail "/usr/games/zandle is not installed"
[ -f /usr/share/zandle/spellcheck.dct ] || fail "the dictionary is not in /usr/share/zandle"
[ -f /usr/share/zandle/definitions.dat ] || fail "the definitions are not in /usr/share/zandle"
# Every other language of the language table: its dictionary, the list's
# licence beside it, and a line of the copyright file that says which
# licence holds for it.
codes="$(./tools/language-table.sh code)"
for code in $codes; do
  [ "$code" = en ] && continue
  [ -f "/usr/share/zandle/spellcheck-$code.dct" ] || fail "the $code dictionary is not in /usr/share/zandle"
  [ -f "/usr/share/zandle/spellcheck-$code-LICENSE.txt" ] || fail "the $code dictionary's licence is not in /usr/share/zandle"
  grep -q "^  /usr/share/zandle/spellcheck-$code.dct  " /usr/share/doc/zandle/copyright \
    || fail "the copyright file does not say which licence holds for spellcheck-$code.dct"
done
grep -q "WordNet 3.0 Copyright 2006 by Princeton University" /usr/share/doc/zandle/copyright \
  || fail "the copyright file lacks the licence of WordNet"
[ -x /usr/lib/cgi-bin/zandleserver/zandle.cgi ] || fail "the list server's program is not installed"
[ "$(stat -c %U /var/lib/zandle-listserver)" = "www-data" ] || fail "the list's folder is not owned by www-data"
[ "$(/usr/games/zandle --version)" = "Zandle $version" ] || fail "zandle --version"

# The snippet, enabled as its comment says, gives a configuration lighttpd accepts.
CGI_WAS_ENABLED=0
if [ -e /etc/lighttpd/conf-enabled/10-cgi.conf ]; then CGI_WAS_ENABLED=1; fi
lighty-enable-mod cgi zandle-listserver >/dev/null || true
lighttpd -tt -f /etc/lighttpd/lighttpd.conf || fail "lighttpd rejects the configuration with the snippet enabled"

# Removing, then purging, the list server with its snippet enabled leaves a
# configuration lighttpd loads; installing it again brings the snippet back
# for enabling.
apt-get remove -y -q zandle-listserver >/dev/null
[ ! -e /etc/lighttpd/conf-enabled/50-zandle-listserver.conf ] || fail "removing the list server left its snippet enabled"
lighttpd -tt -f /etc/lighttpd/lighttpd.conf || fail "lighttpd rejects its configuration after the list server's removal"
lighty-enable-mod zandle-listserver >/dev/null || true
apt-get purge -y -q zandle-listserver >/dev/null
[ ! -e /etc/lighttpd/conf-available/50-zandle-listserver.conf ] || fail "purging the list server left its snippet"
[ ! -L /etc/lighttpd/conf-enabled/50-zandle-listserver.conf ] || fail "purging the list server left a link to its snippet"
[ ! -e /var/lib/zandle-listserver ] || fail "purging the list server left its database folder"
lighttpd -tt -f /etc/lighttpd/lighttpd.conf || fail "lighttpd rejects its configuration after the list server's purge"
apt-get install -y -q "./$server_deb" >/dev/null
[ -f /etc/lighttpd/conf-available/50-zandle-listserver.conf ] || fail "reinstalling the list server did not bring its snippet back"

# The installed game opens its main window under a real X server, as a user.
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_CONFIG_HOME="$WORK/home/config"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  cd "$HOME"
  QT_QPA_PLATFORM=xcb PATH="$PATH:/usr/games" zandle >"$HOME/zandle.log" 2>&1 &
  pid=$!
  found=1
  if timeout 30 xdotool search --sync --onlyvisible --name "\(Single Player\)" >/dev/null; then found=0; fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  exit $found
' || { cat "$HOME/zandle.log" >&2 || true; fail "the installed zandle did not open its main window"; }
[ -s "$XDG_DATA_HOME/Zandle/hscores" ] || fail "no high-score file in the per-user data folder"
echo "packages OK: $game_deb $server_deb"
