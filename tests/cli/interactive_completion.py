"""Completes a command line in a real interactive bash on a pseudo-terminal.

Usage: interactive_completion.py COMPLETION-FILE LINE EXPECTED

Sources COMPLETION-FILE, types LINE and a TAB, and waits (up to 20 s) until
the terminal shows EXPECTED, the line as completion leaves it. Exits 1, with
what the terminal showed, when it never does.
"""
import os
import pty
import select
import sys
import time

completion, line, expected = sys.argv[1:4]
pid, fd = pty.fork()
if pid == 0:
    os.execvp("bash", ["bash", "--norc", "--noprofile", "-i"])


def read_until(text, seconds):
    shown = b""
    end = time.monotonic() + seconds
    while time.monotonic() < end and text.encode() not in shown:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                shown += os.read(fd, 4096)
            except OSError:
                break
    return shown.decode(errors="replace")


# The words the shell prints differ from those typed, so the echo of the
# typed line is not taken for them.
os.write(fd, f"PS1='re''ady> '; source '{completion}'; echo sour''ced\n".encode())
shown = read_until("sourced\r\n", 20)
if "ready> " not in shown.split("sourced\r\n", 1)[-1]:
    read_until("ready> ", 20)
os.write(fd, (line + "\t").encode())
shown = read_until(expected, 20)
os.write(fd, b"\x15exit\n")
os.waitpid(pid, 0)
if expected not in shown:
    print(f"completing '{line}' in an interactive bash showed {shown!r}, expected {expected!r}")
    sys.exit(1)
