"""Fills the running window's form as a user does, keys typed into each field
found through AT-SPI, presses Generate, waits for the result, and saves the
window with its window manager's frame as a PNG. Run by screenshots.sh on its
X display and accessibility bus.
Usage: screenshot_window.py OUTPUT.png PID   (PID: the program's process)"""
import os
import re
import subprocess
import sys
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402
import pyatspi  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "ui"))
from atspi_support import application, fail, find, focus, xdotool  # noqa: E402
from atspi_support import wait_for as wait_while_running  # noqa: E402

TEMPLATE = "INSERT INTO labels VALUES ('LBL-{n}');"
VARIABLE = "{n}"
START, END, WIDTH = 1, 100, 4
program_pid = 0


def wait_for(condition, what, timeout=20.0):
    return wait_while_running(condition, what, timeout, alive=program_running)


def program_running():
    try:
        with open("/proc/%d/stat" % program_pid) as f:
            return f.read().rsplit(") ", 1)[1][0] != "Z"
    except FileNotFoundError:
        return False


def fill(app):
    """Types each field's text over what it holds, and ticks the padding."""
    fields = [("模板", TEMPLATE), ("变量", VARIABLE), ("初值", str(START)), ("终值", str(END))]
    for name, text in fields:
        field = wait_for(lambda: find(app, pyatspi.ROLE_TEXT, name), "the field " + name)
        focus(field)
        xdotool("key", "ctrl+a", "BackSpace")
        xdotool("type", "--delay", "10", text)
    padding = find(app, pyatspi.ROLE_CHECK_BOX, "数字宽度")
    focus(padding)
    xdotool("key", "space")
    wait_for(lambda: padding.getState().contains(pyatspi.STATE_CHECKED), "the padding ticked")
    width = find(app, pyatspi.ROLE_TEXT, "数字宽度")
    wait_for(lambda: width.getState().contains(pyatspi.STATE_ENABLED), "the width field enabled")
    focus(width)
    xdotool("key", "ctrl+a", "BackSpace")
    xdotool("type", str(WIDTH))


def generate(app):
    """Presses Generate with the keyboard (its focus frame, unlike a text
    caret, does not blink) and waits for the whole result."""
    button = find(app, pyatspi.ROLE_PUSH_BUTTON, "生成")
    focus(button)
    xdotool("key", "space")
    result = find(app, pyatspi.ROLE_TEXT, "结果").queryText()
    expected = "\r\n".join(TEMPLATE.replace(VARIABLE, "%0*d" % (WIDTH, n)) for n in range(START, END + 1))
    wait_for(lambda: result.characterCount == len(expected), "the result")
    if result.getText(0, -1) != expected:
        fail("the result reads %r" % result.getText(0, 200))


def window_info(xid):
    return subprocess.run(["xwininfo", "-id", str(xid)], check=True, capture_output=True, text=True).stdout


def frame_of(xid):
    """The window manager's frame: the client's ancestor just below the root."""
    while True:
        tree = subprocess.run(["xwininfo", "-tree", "-id", str(xid)], check=True, capture_output=True,
                              text=True).stdout
        root = int(re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1), 16)
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16)
        if parent == root:
            return xid
        xid = parent


def size_of(xid):
    info = window_info(xid)
    return int(re.search(r"Width: (\d+)", info).group(1)), int(re.search(r"Height: (\d+)", info).group(1))


def extents_of(xid):
    out = subprocess.run(["xprop", "-id", str(xid), "_NET_FRAME_EXTENTS"], capture_output=True, text=True).stdout
    match = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
    return tuple(map(int, match.groups())) if match else None


def grab(window, width, height):
    pixbuf = Gdk.pixbuf_get_from_window(window, 0, 0, width, height)
    if pixbuf is None:
        fail("could not read the window's pixels")
    return pixbuf


def main():
    global program_pid
    output, program_pid = sys.argv[1], int(sys.argv[2])
    app = wait_for(lambda: application("plenwick"), "the program on the accessibility bus")
    client = int(wait_for(lambda: xdotool("search", "--onlyvisible", "--name", "^Plenwick ").split(),
                          "the window")[0])
    extents = wait_for(lambda: extents_of(client), "the window's frame")
    fill(app)
    generate(app)
    # The pointer away from the window: no control drawn as hovered.
    xdotool("mousemove", "0", "0")

    frame = frame_of(client)
    width, height = size_of(frame)
    Gdk.init([])
    window = GdkX11.X11Window.foreign_new_for_display(Gdk.Display.get_default(), frame)
    # The window is drawn once its pixels stop changing between two reads.
    previous = grab(window, width, height)
    end = time.monotonic() + 10
    while True:
        time.sleep(0.1)
        pixbuf = grab(window, width, height)
        if pixbuf.get_pixels() == previous.get_pixels():
            break
        if time.monotonic() > end:
            fail("the window kept changing")
        previous = pixbuf
    pixbuf.savev(output, "png", [], [])
    client_width, client_height = size_of(client)
    print("%s: %dx%d, the window %dx%d, its frame %d %d %d %d" %
          (output, width, height, client_width, client_height, *extents))


main()
