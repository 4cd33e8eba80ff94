#!/usr/bin/python3
"""What a screen reader gets from Velmor's document, over AT-SPI, once a file is open in it.

Usage: e2e-a11y.py FILE
Velmor must run in the same D-Bus session, with the AT-SPI bus and Qt's bridge switched on
(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), with FILE opened and the caret at its end. Checks the
document's text (its own characters, "\\n" line ends), the caret, that every line's characters
are drawn one line below the other, that letters typed (with xdotool) are announced as they
come in, that Undo and Redo announce where the caret went, and that deleting everything is announced in whole characters, the caret's move too. Prints PASS or what failed, and exits 0 or 1. Needs python3-pyatspi.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

WAIT_SECONDS = 120


def fail(message):
    print(f"a11y FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def find_document():
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is None or app.name.lower() != "velmor":
                continue
            document = pyatspi.findDescendant(
                app, lambda node: node is not None and node.getRoleName() == "text" and node.name == "Document")
            if document is not None:
                return document
        time.sleep(0.2)
    fail("the document is not on the accessibility bus")


def wait_until(condition):
    """Runs the event loop until `condition` holds, or gives up after WAIT_SECONDS."""
    deadline = time.monotonic() + WAIT_SECONDS
    held = [False]

    def check():
        if condition():
            held[0] = True
        if held[0] or time.monotonic() > deadline:
            pyatspi.Registry.stop()
            return False
        return True

    GLib.timeout_add(50, check)
    pyatspi.Registry.start()
    return held[0]


def main():
    with open(sys.argv[1], encoding="utf-8") as file:
        expected = file.read()
    # The file's last line end is the document's closing one, which is not part of its text.
    if expected.endswith("\n"):
        expected = expected[:-1]
    text = find_document().queryText()

    wait_until(lambda: text.characterCount == len(expected))
    if text.getText(0, -1) != expected:
        fail(f"the document reads {text.getText(0, -1)!r}, not {expected!r}")
    if text.caretOffset != len(expected):
        fail(f"the caret is at {text.caretOffset}, not after the text at {len(expected)}")

    # The first character of every line that has one: each lower than the one before.
    previous = None
    start = 0
    for line in expected.split("\n"):
        if line:
            x, y, width, height = text.getCharacterExtents(start, pyatspi.DESKTOP_COORDS)
            if width <= 0 or height <= 0:
                fail(f"the character at {start} has no size: {width}x{height}")
            if previous is not None and y < previous[1] + previous[3] - 1:
                fail(f"the line at {start} is drawn at y={y}, not below the one before at {previous[1]}")
            previous = (x, y, width, height)
        start += len(line) + 1

    # Letters typed at the end are announced one by one where they land, the caret after them.
    heard = []
    pyatspi.Registry.registerEventListener(
        lambda event: heard.append((event.type, event.detail1, event.any_data)),
        "object:text-changed:insert", "object:text-caret-moved")
    subprocess.run(["xdotool", "type", "--delay", "60", "xyz"], check=True)
    end = len(expected)
    wanted_inserts = [(end, "x"), (end + 1, "y"), (end + 2, "z")]

    def all_heard():
        inserts = [(offset, data) for kind, offset, data in heard if kind.startswith("object:text-changed:insert")]
        return inserts == wanted_inserts and text.caretOffset == end + 3

    if not wait_until(all_heard):
        fail(f"typing was announced as {heard!r}")
    if not any(kind.startswith("object:text-caret-moved") and offset == end + 3 for kind, offset, _ in heard):
        fail(f"the caret's moves were not announced: {heard!r}")
    if text.getText(0, -1) != expected + "xyz":
        fail(f"after typing the document reads {text.getText(0, -1)!r}")

    # Undo and Redo move the caret back and on again, and say so as typing does.
    for keys, offset in (("ctrl+z", end), ("ctrl+y", end + 3)):
        heard.clear()
        subprocess.run(["xdotool", "key", keys], check=True)
        def caret_heard():
            return any(kind.startswith("object:text-caret-moved") and at == offset for kind, at, _ in heard)
        if not wait_until(caret_heard):
            fail(f"{keys} did not announce the caret at {offset}: {heard!r}")

    # Deleting it all is announced from the start, the text cut short if long but never
    # within a character.
    deleted = []
    pyatspi.Registry.registerEventListener(
        lambda event: deleted.append((event.detail1, event.any_data)), "object:text-changed:delete")
    subprocess.run(["xdotool", "key", "ctrl+a", "Delete"], check=True)
    def caret_at_start():
        return any(kind.startswith("object:text-caret-moved") and offset == 0 for kind, offset, _ in heard)

    if not wait_until(lambda: deleted and text.characterCount == 0 and caret_at_start()):
        fail(f"deleting everything was announced as {[(at, len(data)) for at, data in deleted]!r}, "
             f"the caret as {[offset for kind, offset, _ in heard if kind.startswith('object:text-caret-moved')][-5:]!r}")
    at, data = deleted[0]
    whole = expected + "xyz"
    if at != 0 or not data or data != whole[:len(data)]:
        fail(f"the deletion was announced at {at} as {data[:40]!r}…{data[-40:]!r}")
    print("a11y PASS: the document's own text, its caret, each line's place on screen, typing, undo, redo and "
          "deleting announced")
    return 0


if __name__ == "__main__":
    sys.exit(main())
