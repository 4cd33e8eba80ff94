#!/usr/bin/python3
"""Prints what a screen reader sees of Velmor: its accessibility tree over AT-SPI.

Velmor must run in the same D-Bus session, with the AT-SPI bus (at-spi2-core) and Qt's bridge
switched on: QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Every window it has open is printed, one
object a line: role, name, [description], and what a text field or list box holds. Objects
that are not shown are listed without their contents. Exits with 1 when a shown control has
no name. Needs python3-pyatspi.
"""
import sys
import time

import pyatspi

# Containers, lines and decorative icons: a screen reader does not announce these by name.
UNNAMED_ROLES = {"filler", "panel", "separator", "menu bar", "frame", "unknown", "split pane",
                 "layered pane", "scroll pane", "viewport", "image"}
WAIT_SECONDS = 20


def velmor_apps():
    desktop = pyatspi.Registry.getDesktop(0)
    return [app for app in desktop if app is not None and app.name.lower() == "velmor"]


def wait_for_velmor():
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        apps = [app for app in velmor_apps() if app.childCount > 0]
        if apps:
            return apps
        time.sleep(0.2)
    return []


def held_text(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    content = text.getText(0, -1)
    return content if len(content) <= 60 else content[:57] + "..."


def dump(node, depth, faults, path):
    role = node.getRoleName()
    name = node.name or ""
    showing = node.getState().contains(pyatspi.STATE_SHOWING)
    line = "  " * depth + f"{role}: {name!r}"
    if node.description:
        line += f" [{node.description}]"
    if role in ("text", "combo box", "entry", "label", "status bar"):
        held = held_text(node)
        if held:
            line += f" = {held!r}"
    if not showing:
        line += " (not shown)"
    print(line)
    here = f"{path} / {role} {name!r}"
    if showing and not name.strip() and role not in UNNAMED_ROLES:
        faults.append(here)
    if not showing:
        return
    for child in node:
        if child is not None:
            dump(child, depth + 1, faults, here)


def main():
    apps = wait_for_velmor()
    if not apps:
        print("Velmor was not found on the accessibility bus.", file=sys.stderr)
        return 2
    faults = []
    for app in apps:
        dump(app, 0, faults, "velmor")
    for fault in faults:
        print(f"nameless: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
