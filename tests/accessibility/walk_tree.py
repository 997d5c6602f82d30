#!/usr/bin/python3
"""Walks the accessibility tree (AT-SPI) of a running Zandle and lists every
control without a name.

    walk_tree.py <scenario> [<scenario> ...]

Each scenario opens windows through the keyboard (xdotool) and then walks
every showing window of the program. Prints one line per unnamed control and
exits 1 when there is any; exits 2 when the program never shows up.
"""
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

# Roles a player operates; each needs a name a screen reader can speak.
CONTROL_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_LIST,
    pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_TEXT,
    pyatspi.ROLE_LINK,
}
# Windows need a title; inside a window these roles are only decoration.
WINDOW_ROLES = {pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW}
# Text areas that only show text (read-only), and separators, are read out by
# their content and need no name of their own.


def find_app():
    # Waits as long as it takes: a loaded machine can take long to bring
    # the program onto the bus (ctest's time-out catches a program that never comes).
    while True:
        desk = pyatspi.Registry.getDesktop(0)
        for i in range(desk.childCount):
            app = desk.getChildAtIndex(i)
            if app is not None and app.name and app.name.lower() == "zandle":
                if app.childCount > 0:
                    return app
        time.sleep(0.3)


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def read_only_text(acc):
    st = acc.getState()
    return acc.getRole() == pyatspi.ROLE_TEXT and not st.contains(pyatspi.STATE_EDITABLE)


def walk(acc, path, problems, seen):
    try:
        role = acc.getRole()
        name = acc.name or ""
    except Exception:
        return
    here = path + [f"{acc.getRoleName()}:{name or '?'}"]
    needs_name = role in CONTROL_ROLES or (not path and role in WINDOW_ROLES)
    if needs_name and not name.strip() and showing(acc) and not read_only_text(acc):
        problems.append(" > ".join(here))
    seen.append(here)
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, here, problems, seen)


def window_names(app):
    return sorted((app.getChildAtIndex(i).name or "?") for i in range(app.childCount)
                  if app.getChildAtIndex(i) is not None and showing(app.getChildAtIndex(i)))


def xdo(*args):
    subprocess.run(["xdotool", *args], check=False)


# Notices as a screen reader hears them: each one appearing on the bus as a
# notification (the alert of the accessibility bus), named by its text.
HEARD_NOTICES = []


def heard(event):
    try:
        if event.detail1 == 1 and event.source.get_role() == Atspi.Role.NOTIFICATION:
            HEARD_NOTICES.append(event.source.get_name())
    except Exception:
        pass


NOTICE_LISTENER = Atspi.EventListener.new(heard)


def pump(seconds):
    """Waits while the bus's events are delivered."""
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def focus_main():
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Single Player"],
                         capture_output=True, text=True).stdout.split()
    if out:
        xdo("windowfocus", "--sync", out[0])


def wait_windows(app, count):
    # No time limit of its own: ctest's time-out catches a window that never comes.
    while True:
        if len(window_names(app)) >= count:
            return True
        time.sleep(0.2)
    return False


# How each scenario reaches its windows from the main window.
SCENARIOS = {
    "main": [],
    # Keyboard play on, a round started, the first cube's letter typed, then
    # two Zs: only one cube can show Z, so the second is refused.
    # Then the top row's first three cubes entered twice: either not a word
    # both times, or accepted and then already in the list.
    "round": [["key", "ctrl+k"], ["click-start"], ["type-first-letter"], ["type", "zz"],
              ["check-notice"], ["key", "Escape"],
              ["press-cubes", 0, 1, 2], ["key", "Return"], ["sleep", 0.5],
              ["press-cubes", 0, 1, 2], ["key", "Return"], ["sleep", 0.5]],
    "highscores": [["key", "ctrl+h"]],
    "about": [["key", "ctrl+a"]],
    "help": [["key", "ctrl+c"]],
    "port": [["key", "alt+m"], ["key", "p"]],
    "host": [["key", "alt+m"], ["key", "h"]],
    "join": [["key", "alt+m"], ["key", "j"]],
    # Hosting a LAN session opens the chat window (run in a network namespace
    # of its own, so nothing outside this test sees the session).
    "session": [["key", "alt+m"], ["key", "h"], ["wait-window", "Host a Zandle Session"],
                ["set-text", "Session Name", "Test"], ["set-text", "Player Name", "Tester"], ["key-in-window", "Return"],
                ["wait-window", "Chat"]],
    # The same, then a round as host (alone) ended at once: the waiting,
    # Game Over, score card and puzzle windows.
    "session-round": [["key", "alt+m"], ["key", "h"], ["wait-window", "Host a Zandle Session"],
                      ["set-text", "Session Name", "Test"], ["set-text", "Player Name", "Tester"],
                      ["key-in-window", "Return"], ["wait-window", "Chat"],
                      ["click", "Start/ Restart"], ["sleep", 4], ["click", "End This Round"], ["sleep", 4]],
}


def labels_of(app):
    found = []

    def visit(acc):
        if acc.getRole() == pyatspi.ROLE_LABEL and acc.name:
            found.append(acc.name)
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                visit(child)
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and showing(window) and "Single Player" not in (window.name or ""):
            visit(window)
    return found


def wait_named_window(app, part):
    # No time limit of its own: ctest's time-out catches a window that never comes.
    while True:
        if any(part in name for name in window_names(app)):
            return True
        time.sleep(0.2)
    return False


def find_named(acc, role, name):
    if acc.getRole() == role and acc.name == name:
        return acc
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            found = find_named(child, role, name)
            if found is not None:
                return found
    return None


CUBE_NAME = re.compile(r"^(QU|[A-Z]), row [1-4], column [1-4]$")


def find_cubes(app):
    found = []

    def visit(acc):
        if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and CUBE_NAME.match(acc.name or ""):
            found.append(acc)
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                visit(child)
    visit(app)
    return found


def find_role_name(app, role, name):
    return find_named(app, role, name)


def check_round(app):
    """The cubes speak letter, row, column and picked state; the notice is read out by name."""
    problems = []
    cubes = find_cubes(app)
    if len(cubes) != 16:
        problems.append(f"expected 16 cubes named 'letter, row r, column c', found {len(cubes)}")
    # The first letter picked one cube; the first Z may have joined it.
    picked = [c for c in cubes if c.description == "Picked"]
    if not 1 <= len(picked) <= 2 or not all(c.getState().contains(pyatspi.STATE_CHECKED) for c in picked):
        problems.append(f"expected one or two cubes described 'Picked' and checked, found {[c.name for c in picked]}")
    if any(c.description not in ("Picked", "Not picked") for c in cubes):
        problems.append("a cube does not say whether it is picked")
    return problems


# What a screen reader says of a notice: more than the board shows ("? XEN ?").
NOT_CONNECTED = "Not connected: pick a cube beside the last one"


def check_notice(app):
    """The refused letter's notice is read out: the notice panel is named by it, in words."""
    notice = find_named(app, pyatspi.ROLE_NOTIFICATION, NOT_CONNECTED)
    if notice is None or not showing(notice):
        return ["the refused letter's notice is not in the tree by name"]
    return []


def check_notices_heard():
    """Every notice reached the bus as an alert the moment it appeared."""
    problems = []
    if NOT_CONNECTED not in HEARD_NOTICES:
        problems.append(f"'{NOT_CONNECTED}' was never heard as a notification: {HEARD_NOTICES}")
    # The same word entered twice: refused twice, or accepted then repeated.
    refused = [n for n in HEARD_NOTICES if n.endswith(" is not in the dictionary")]
    repeated = len([n for n in HEARD_NOTICES if n.endswith(" is already in your list")])
    if not ((len(refused) == 2 and len(set(refused)) == 1) or (not refused and repeated == 1)):
        problems.append(f"the two entries of one word were not each heard: {HEARD_NOTICES}")
    return problems


def main():
    scenario = sys.argv[1]
    app = find_app()
    if app is None:
        print("the program never appeared on the accessibility bus")
        return 2
    before = len(window_names(app))
    opens_window = False
    problems, seen = [], []
    if scenario == "round":
        NOTICE_LISTENER.register("object:state-changed:showing")
    for step in SCENARIOS[scenario]:
        if step[0] not in ("key-in-window", "wait-window", "set-text", "sleep", "click"):
            focus_main()
        if step[0] == "key":
            xdo("key", step[1])
            opens_window = True
        elif step[0] == "type":
            xdo("type", step[1])
        elif step[0] == "wait-window":
            if not wait_named_window(app, step[1]):
                print(f"{scenario}: no window named like {step[1]!r}; windows: {window_names(app)}")
                for label in labels_of(app):
                    print("  label:", label)
                return 2
            continue
        elif step[0] == "sleep":
            pump(step[1])
            continue
        elif step[0] == "check-notice":
            # The notice lasts two clock seconds: look for it at once.
            problems += check_notice(app)
            problems += check_round(app)
            continue
        elif step[0] == "press-cubes":
            cubes = find_cubes(app)
            for index in step[1:]:
                cubes[index].queryAction().doAction(0)
                pump(0.1)
        elif step[0] == "click":
            button = find_named(app, pyatspi.ROLE_PUSH_BUTTON, step[1])
            if button is None:
                print(f"{scenario}: no button {step[1]!r}")
                return 2
            box = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            xdo("mousemove", str(box.x + box.width // 2), str(box.y + box.height // 2), "click", "1")
        elif step[0] == "set-text":
            entry = find_named(app, pyatspi.ROLE_TEXT, step[1])
            if entry is not None:
                entry.queryEditableText().setTextContents(step[2])
            continue
        elif step[0] == "key-in-window":
            xdo("key", step[1])
        elif step[0] == "type-first-letter":
            first = find_cubes(app)[0].name.split(",")[0]
            xdo("type", first[0].lower())
        elif step[0] == "click-start":
            button = find_named(app, pyatspi.ROLE_PUSH_BUTTON, "Start/ Restart")
            button.queryAction().doAction(0)
        pump(0.2)
    if scenario in ("highscores", "about", "help", "port", "host", "join"):
        if not wait_windows(app, before + 1):
            print(f"{scenario}: no new window appeared; windows: {window_names(app)}")
            return 2
    pump(0.5)
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        if window is not None and showing(window):
            walk(window, [], problems, seen)
    if scenario == "round":
        problems += check_notices_heard()
    print(f"{scenario}: windows {window_names(app)}, {len(seen)} objects"
          + (f", notices heard {HEARD_NOTICES}" if scenario == "round" else ""))
    for p in problems:
        print("UNNAMED:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
