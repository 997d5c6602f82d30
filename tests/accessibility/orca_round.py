#!/usr/bin/python3
# Plays a round by keyboard while Orca runs and reads what Orca spoke from
# its debug log (check-orca.sh sets the scene). Exit 0 when every utterance
# looked for was spoken.
#   orca_round.py <orca debug log>
import re
import subprocess
import sys
import time

import pyatspi

LOG = sys.argv[1]


def spoken():
    """Every utterance Orca logged, in order."""
    try:
        with open(LOG, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return []
    return re.findall(r"SPEECH OUTPUT: '([^']*)'", text)


def find(node, test, depth=0):
    if node is None or depth > 40:
        return None
    try:
        if test(node):
            return node
        for i in range(node.childCount):
            hit = find(node.getChildAtIndex(i), test, depth + 1)
            if hit is not None:
                return hit
    except Exception:
        return None
    return None


def game_frame():
    desk = pyatspi.Registry.getDesktop(0)
    for _ in range(60):
        for i in range(desk.childCount):
            app = desk.getChildAtIndex(i)
            if app is not None and app.name and "zandle" in app.name.lower():
                frame = find(app, lambda n: n.getRoleName() == "frame")
                if frame is not None:
                    return frame
        time.sleep(0.5)
    sys.exit("the game's window never showed on the accessibility bus")


def centre(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True)


def wait_for(what, pattern, seconds=15):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if any(re.search(pattern, line) for line in spoken()):
            return
        time.sleep(0.3)
    print(f"FAIL: Orca never spoke {what} (/{pattern}/)")
    for line in spoken()[-30:]:
        print("  spoke:", line)
    sys.exit(1)


frame = game_frame()
start = find(frame, lambda n: n.getRoleName() == "push button" and n.name == "Start/ Restart")
board = find(frame, lambda n: n.name == "Board")
if start is None or board is None:
    sys.exit("no Start/ Restart button or board on the accessibility bus")
x, y = centre(start)
xdo("mousemove", str(x), str(y), "click", "1")
time.sleep(1)
# The board's own margin: a click there gives it the keyboard focus and picks nothing.
box = board.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
xdo("mousemove", str(box.x + 6), str(box.y + 6), "click", "1")
time.sleep(1)
xdo("key", "Right")
wait_for("the cube the keyboard reached", r", row 1, column 2")
for keys in (["space"], ["Right"], ["space"], ["Down"], ["space"]):
    xdo("key", *keys)
    time.sleep(0.4)
wait_for("the word being built", r"\. Word [A-Z]{3}")
xdo("key", "space")  # the last cube again: taken back
wait_for("a cube taken back", r"taken back\. Word [A-Z]{2}")
xdo("key", "space")
time.sleep(0.4)
xdo("key", "ctrl+Return")
wait_for("the word's fate", r"(points?\. Score \d+|is not in the dictionary)")
xdo("key", "ctrl+t")
wait_for("the time left", r"\d:\d\d left\. \d+ words?, \d+ points?")
print("Orca spoke:")
for line in spoken():
    if re.search(r"Word |row \d, column|taken back|Score|dictionary| left\.", line):
        print("  ", line)
