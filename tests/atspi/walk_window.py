#!/usr/bin/python3
"""Walks the window's accessibility tree over AT-SPI, as a screen reader
reads it, and checks that every control has a name of its own that says
what it is, apart from its value. Arguments: a window's name and the names
that must be among its controls; exits 1 on a fault."""
import sys
import time

import pyatspi

CONTROLS = {"push button", "check box", "radio button", "combo box", "text", "spin button", "list", "tree",
            "table", "tree table", "toggle button"}
ITEM_VIEWS = {"list", "tree", "table", "tree table"}


def text_of(acc):
    try:
        text = acc.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return ""


def find_window(title, seconds=30):
    desktop = pyatspi.Registry.getDesktop(0)
    end = time.time() + seconds
    while time.time() < end:
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if not app or "quorlane" not in (app.name or "").lower():
                continue
            for j in range(app.childCount):
                window = app.getChildAtIndex(j)
                if window and window.name == title:
                    return window
        time.sleep(0.3)
    return None


def walk(acc, path, faults, names):
    if not acc.getState().contains(pyatspi.STATE_SHOWING):
        return
    role, name = acc.getRoleName(), (acc.name or "").strip()
    where = "%s/%s %r" % (path, role, name)
    # Anything else the keyboard reaches (the wall of clocks) is read too.
    if role in CONTROLS or (role != "label" and acc.getState().contains(pyatspi.STATE_FOCUSABLE)):
        value = text_of(acc).strip() if role not in ITEM_VIEWS else ""
        if not name:
            faults.append(where + ": no name")
        elif value and name == value:
            faults.append(where + ": named by its value")
        elif name in names:
            faults.append(where + ": the name of another control too")
        names.append(name)
    if role in ITEM_VIEWS:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, where, faults, names)


def main():
    title, wanted = sys.argv[1], sys.argv[2:]
    window = find_window(title)
    if window is None:
        print("no window %r of quorlane on the accessibility bus" % title)
        return 1
    faults, names = [], []
    walk(window, "", faults, names)
    faults += ["%r is not among the controls of %r: %s" % (n, title, ", ".join(names)) for n in wanted if n not in names]
    for fault in faults:
        print(fault)
    print("%s: %d controls, %d faults" % (title, len(names), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
