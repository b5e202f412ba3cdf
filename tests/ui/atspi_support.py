"""What the scripts that drive the real window over the accessibility bus
share: failing with a message, waiting for a condition, finding the
application and its controls, moving the focus, and xdotool."""
import subprocess
import sys
import time

import pyatspi


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(condition, what, timeout=30.0, step=0.05, alive=None):
    """condition()'s first true value, asked every `step` seconds; fails after
    `timeout` seconds, or at once when alive() says the program has ended."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if alive is not None and not alive():
            fail("the program ended while waiting for " + what)
        value = condition()
        if value:
            return value
        time.sleep(step)
    fail("timed out waiting for " + what)


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def find(root, role, name):
    return pyatspi.findDescendant(root, lambda a: a.getRole() == role and a.name == name)


def focus(accessible):
    accessible.queryComponent().grabFocus()
    wait_for(lambda: accessible.getState().contains(pyatspi.STATE_FOCUSED), "the focus in " + accessible.name)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout
