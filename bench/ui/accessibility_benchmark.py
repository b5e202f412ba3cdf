"""Times what a screen reader asks of the result pane over AT-SPI with a large
result shown: the character count, the last line, a caret move, and a typed
key until its text-changed event arrives; and the program's memory with the
panes' line index (assistive technology on) and after it is released (off).
Usage: accessibility_benchmark.py LINES PID (the program already running, the
accessibility bus on). Run by run_accessibility_benchmark.sh."""
import statistics
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

LINES = int(sys.argv[1])
PID = int(sys.argv[2])
ROUNDS = 15


def rss_mib():
    with open("/proc/%d/status" % PID) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def wait_for(condition, timeout=60.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    sys.exit("timed out")


def find(root, role, name):
    return pyatspi.findDescendant(root, lambda a: a.getRole() == role and a.name == name)


def timed(action):
    times = []
    for _ in range(ROUNDS):
        start = time.perf_counter()
        action()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times), max(times)


app = wait_for(lambda: next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == "plenwick"), None))
result = wait_for(lambda: find(app, pyatspi.ROLE_TEXT, "结果"))
# Template, variable, the kind's radio group (left as it is), end, start.
for text in ("No.{n}", "{n}", "", str(LINES), "1"):
    if text:
        subprocess.run(["xdotool", "type", "--delay", "10", text], check=True)
    subprocess.run(["xdotool", "key", "Tab"], check=True)
before = rss_mib()
start = time.perf_counter()
find(app, pyatspi.ROLE_PUSH_BUTTON, "生成").queryAction().doAction(0)
out = result.queryText()
count = sum(3 + len(str(n)) for n in range(1, LINES + 1)) + 2 * (LINES - 1)
wait_for(lambda: out.characterCount == count)
generate = (time.perf_counter() - start) * 1000
after = rss_mib()

rows = [("character count", timed(lambda: out.characterCount)),
        ("last line", timed(lambda: out.getTextAtOffset(count - 1, pyatspi.TEXT_BOUNDARY_LINE_START))),
        ("caret move to the middle and back", timed(lambda: (out.setCaretOffset(count // 2), out.setCaretOffset(count))))]

# A key typed at the end, until its text-changed event reaches this client.
result.queryComponent().grabFocus()
out.setCaretOffset(count)
seen = []
pyatspi.Registry.registerEventListener(lambda e: seen.append(time.perf_counter()), "object:text-changed:insert")
keys = []
for _ in range(ROUNDS):
    seen.clear()
    start = time.perf_counter()
    subprocess.run(["xdotool", "key", "Z"], check=True)
    loop = GLib.MainLoop()
    GLib.timeout_add(1, lambda: (loop.quit() if seen else None) or not seen)
    GLib.timeout_add_seconds(5, loop.quit)
    loop.run()
    if seen:
        keys.append((seen[0] - start) * 1000)
rows.append(("typed key until its event (includes starting xdotool)", (statistics.median(keys), max(keys))))

# Assistive technology off: the panes release their index.
subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "/org/a11y/bus",
                "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                "variant:boolean:false"], check=True)
time.sleep(2)
released = rss_mib()

print("%d lines: Generate %.0f ms (until the count reads right over the bus)" % (LINES, generate))
print("  memory: %.0f MiB before Generate, %.0f MiB after it with the index, %.0f MiB once it is released" %
      (before, after, released))
for name, (median, worst) in rows:
    print("  %-55s median %6.2f ms  max %6.2f ms" % (name, median, worst))
