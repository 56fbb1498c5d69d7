#!/usr/bin/python3
# A small screen reader for the accessibility test: it reads the running window through the
# accessibility bus (AT-SPI, the bus's GObject bindings) as Orca would, and works the window
# with xdotool. It walks the window's tree for the article list and checks every name in it,
# opens the first article with Enter (the list has the keys after the start with a folder),
# reads the article's first line from the text pane, and checks the events that the pane
# sends for the new text, the caret and the selection.
# Usage: atspi-reader.py FIRST-LINE NAME...
# Prints a PASS line for each check; on a failure a FAIL line, and exits 1.
import subprocess
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# GetTextAtOffset's bindings are marked deprecated; they are what Qt 6.4 answers.
warnings.filterwarnings("ignore", category=DeprecationWarning)

first_line = sys.argv[1]
names = sys.argv[2:]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def pump(seconds):
    """Lets the bus deliver what it has, for that long."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.01)


def poll(seconds, check):
    """Runs check until it gives something, at most that long; what it gave, or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = check()
        if found:
            return found
        pump(0.05)
    return None


def walk(node):
    """Every node below node, depth first, as the tree walk finds them."""
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from walk(child)


def application():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "korvalent" and app.get_child_count() > 0:
            return app
    return None


def find(role, name):
    app = application()
    if app is None:
        return None
    for node in walk(app):
        if node.get_role_name() == role and node.get_name() == name:
            return node
    return None


events = []


def heard(event):
    events.append((event.type, event.source.get_name() if event.source else "", event.detail1, event.detail2))


listener = Atspi.EventListener.new(heard)
for kind in ("object:text-changed", "object:text-caret-moved", "object:text-selection-changed"):
    listener.register(kind)

# The list, found by the tree walk, with every name in it.
lst = poll(20, lambda: find("list", "Статьи выпуска"))
if lst is None:
    fail("the tree walk finds no list named \"Статьи выпуска\"")
shown = poll(10, lambda: [lst.get_child_at_index(i).get_name() for i in range(lst.get_child_count())] or None)
if shown != names:
    fail("the list's items are named %r, not %r" % (shown, names))
roles = {lst.get_child_at_index(i).get_role_name() for i in range(lst.get_child_count())}
if roles != {"list item"}:
    fail("the list's children are %r, not list items" % roles)
print("PASS: the tree walk finds the list \"Статьи выпуска\" with %s" % ", ".join(names))

# Enter opens the current name, the first; the text pane reads its first line.
frame = poll(5, lambda: next((n for n in walk(application()) if n.get_role_name() == "frame"), None))
subprocess.run(["xdotool", "key", "Return"], check=True)
if not poll(10, lambda: frame.get_name() == names[0] + " - Korvalent"):
    fail("Enter in the list opened \"%s\", not %s" % (frame.get_name(), names[0]))
text = find("text", "Текст статьи")
if text is None:
    fail("the tree walk finds no text named \"Текст статьи\"")
if not poll(10, lambda: Atspi.Text.get_character_count(text) > 0):
    fail("the text pane holds no text")
# By boundary (GetTextAtOffset): Qt 6.4 answers no GetStringAtOffset.
line = Atspi.Text.get_text_at_offset(text, 0, Atspi.TextBoundaryType.LINE_START)
if line.content.rstrip("\n") != first_line or line.start_offset != 0:
    fail("the text pane's first line is %r (from %d), not %r" % (line.content, line.start_offset, first_line))
states = text.get_state_set()
if states.contains(Atspi.StateType.EDITABLE) or not states.contains(Atspi.StateType.MULTI_LINE):
    fail("the text pane is editable, or not multi-line")
print("PASS: the text pane reads the first line \"%s\"" % first_line)


def heard_from_text(kind, detail1=None):
    return any(t.startswith(kind) and n == "Текст статьи" and (detail1 is None or d1 == detail1)
               for t, n, d1, _ in events)


if not poll(5, lambda: heard_from_text("object:text-changed:insert", 0)):
    fail("no text-changed:insert event came for the new text: %r" % events)
print("PASS: the new text was announced")

# The keys go to the text (F6); Shift+End selects the first line: the caret and the
# selection are announced, and the selection is the line.
events.clear()
subprocess.run(["xdotool", "key", "F6", "shift+End"], check=True)
if not poll(5, lambda: heard_from_text("object:text-caret-moved", len(first_line))):
    fail("no text-caret-moved event to %d came: %r" % (len(first_line), events))
if not poll(5, lambda: heard_from_text("object:text-selection-changed")):
    fail("no text-selection-changed event came: %r" % events)
selection = Atspi.Text.get_selection(text, 0)
if (selection.start_offset, selection.end_offset) != (0, len(first_line)):
    fail("the selection is %d..%d, not the first line" % (selection.start_offset, selection.end_offset))
print("PASS: the caret and the selection were announced, and the selection reads back")
