#!/usr/bin/python3
# Plays a round by keyboard while Orca runs and reads what Orca spoke from
# its debug log (check-orca.sh sets the scene).
#   orca_round.py play <orca debug log>    plays the round
#   orca_round.py check <orca debug log>   once Orca has ended: exit 0 when
#                                          every utterance looked for was spoken
# Orca writes its log in bursts (the file is complete only once Orca has
# ended), so while playing each step waits for its utterance a while, then
# goes on; the check reads the whole log afterwards.
import re
import subprocess
import sys
import time

import pyatspi

MODE, LOG = sys.argv[1], sys.argv[2]

# What the round must have made Orca say, in order of play.
EXPECTED = [
    ("the cube the keyboard reached", r", row 1, column 2"),
    ("the word being built", r"\. Word [A-Z]{3}"),
    ("a cube taken back", r"taken back\. Word [A-Z]{2}"),
    ("the word's fate", r"(points?\. Score \d+|is not in the dictionary)"),
    ("the time left", r"\d:\d\d left\. \d+ words?, \d+ points?"),
]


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


def pace(step, seconds=8):
    """Gives Orca time to speak step `step` of EXPECTED (seen in the log, or the time is up)."""
    pattern = EXPECTED[step][1]
    deadline = time.time() + seconds
    while time.time() < deadline:
        if any(re.search(pattern, line) for line in spoken()):
            return
        time.sleep(0.3)


def check():
    lines = spoken()
    failed = False
    for what, pattern in EXPECTED:
        if not any(re.search(pattern, line) for line in lines):
            print(f"FAIL: Orca never spoke {what} (/{pattern}/)")
            failed = True
    if failed:
        for line in lines[-30:]:
            print("  spoke:", line)
        sys.exit(1)
    print("Orca spoke:")
    for line in lines:
        if re.search(r"Word |row \d, column|taken back|Score|dictionary| left\.", line):
            print("  ", line)
    sys.exit(0)


if MODE == "check":
    check()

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
pace(0)
for keys in (["space"], ["Right"], ["space"], ["Down"], ["space"]):
    xdo("key", *keys)
    time.sleep(0.4)
pace(1)
xdo("key", "space")  # the last cube again: taken back
pace(2)
xdo("key", "space")
time.sleep(0.4)
xdo("key", "ctrl+Return")
pace(3)
xdo("key", "ctrl+t")
pace(4)
