#!/usr/bin/env bash
# Guards the screen-reader view of the program: every control of every
# window reachable from the main window must have an accessible name, read
# through the accessibility bus (AT-SPI) from a real copy under Xvfb.
#   check-accessibility.sh <zandle executable>
# Skips (exit code 77) when the AT-SPI tools are not installed.
set -euo pipefail
ZANDLE="$1"
HERE="$(cd "$(dirname "$0")" && pwd)"
for need in dbus-run-session dbus-send xvfb-run xdotool /usr/libexec/at-spi-bus-launcher; do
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
export XDG_RUNTIME_DIR="$WORK/runtime" ZANDLE ZANDLE_A11Y_HERE="$HERE"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
failed=0
# Hosting needs a network namespace of its own (root); without one the
# session windows are left out.
scenarios="main round highscores about help port host join"
if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then scenarios="$scenarios session session-round"; fi
for scenario in ${ZANDLE_A11Y_SCENARIOS:-$scenarios}; do
  export SCENARIO="$scenario"
  launch=""
  case "$scenario" in session*) launch="unshare -n" ;; esac
  export LAUNCH="$launch"
  if ! xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash -c '
      /usr/libexec/at-spi-bus-launcher --launch-immediately &
      launcher=$!
      # The accessibility bus must answer before the program starts: a copy
      # started earlier never joins it.
      until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
          >/dev/null 2>&1; do sleep 0.2; done
      QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
        $LAUNCH bash -c "ip link set lo up 2>/dev/null; exec \"\$ZANDLE\"" >"$HOME/zandle-$SCENARIO.log" 2>&1 &
      game=$!
      rc=0
      /usr/bin/python3 "$ZANDLE_A11Y_HERE/walk_tree.py" "$SCENARIO" || rc=$?
      kill "$game" 2>/dev/null || true; wait "$game" 2>/dev/null || true
      kill "$launcher" 2>/dev/null || true; wait "$launcher" 2>/dev/null || true
      exit $rc'; then
    failed=1
  fi
done
exit $failed
