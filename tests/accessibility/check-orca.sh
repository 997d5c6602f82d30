#!/usr/bin/env bash
# Guards play by keyboard with a screen reader: a real copy of the game under
# Xvfb with the Orca screen reader running (speech-dispatcher with its dummy
# output module, so nothing is heard), a round started, the board reached
# and cubes picked by the keyboard, a word entered and the time asked for;
# then Orca's own debug log must hold what it spoke: a cube by its letter
# and place, the word being built, the word's fate and the time left.
#   check-orca.sh <zandle executable>
# Skips (exit code 77) when Orca, speech-dispatcher or the AT-SPI tools are
# not installed.
set -euo pipefail
ZANDLE="$1"
HERE="$(cd "$(dirname "$0")" && pwd)"
for need in dbus-run-session dbus-send xvfb-run xdotool orca speech-dispatcher /usr/libexec/at-spi-bus-launcher; do
  if ! command -v "$need" >/dev/null 2>&1 && [ ! -x "$need" ]; then
    echo "SKIP: $need is not installed (tools/install-deps.sh installs it)"; exit 77
  fi
done
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
  echo "SKIP: python3-pyatspi is not installed (tools/install-deps.sh installs it)"; exit 77
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/data" XDG_CONFIG_HOME="$WORK/home/config"
export XDG_RUNTIME_DIR="$WORK/runtime" ZANDLE ZANDLE_A11Y_HERE="$HERE" WORK
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$WORK/speechd" "$WORK/orca"; chmod 700 "$XDG_RUNTIME_DIR"
# speech-dispatcher's dummy module: speech goes nowhere, but Orca speaks.
cat > "$WORK/speechd/speechd.conf" <<'CONF'
AddModule "dummy" "sd_dummy" ""
DefaultModule dummy
CONF
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c '
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  speech-dispatcher -s -t 0 -C "$WORK/speechd" >"$WORK/speechd.log" 2>&1 &
  speechd=$!
  # The accessibility bus must answer before the program starts: a copy
  # started earlier never joins it.
  until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1; do sleep 0.2; done
  orca --replace -u "$WORK/orca" --debug-file "$WORK/orca.log" >"$WORK/orca.out" 2>&1 &
  orca=$!
  sleep 4
  QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 "$ZANDLE" >"$WORK/zandle.log" 2>&1 &
  game=$!
  rc=0
  timeout 120 /usr/bin/python3 "$ZANDLE_A11Y_HERE/orca_round.py" play "$WORK/orca.log" || rc=$?
  # Orca completes its log as it ends; then what it spoke is checked.
  kill "$game" "$orca" 2>/dev/null || true
  wait "$game" "$orca" 2>/dev/null || true
  kill "$speechd" 2>/dev/null || true; wait "$speechd" 2>/dev/null || true
  [ "$rc" -ne 0 ] || /usr/bin/python3 "$ZANDLE_A11Y_HERE/orca_round.py" check "$WORK/orca.log" || rc=$?
  kill "$launcher" 2>/dev/null || true; wait "$launcher" 2>/dev/null || true
  exit $rc' || { echo "--- Orca log (speech) ---"; grep -a "SPEECH OUTPUT" "$WORK/orca.log" | tail -40 || true; exit 1; }
