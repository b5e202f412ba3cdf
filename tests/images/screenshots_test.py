"""Runs scripts/screenshots.sh into a temporary folder and checks each picture:
a whole PNG (every chunk's CRC, the image data inflating to its rows), the
size of the window with its frame as the X server reported it, the 200 %
window twice the 100 % one, a drawn window (many colours, not a blank or a
flat rectangle) and a result in its result pane (dark text on its light
ground).
Usage: screenshots_test.py path/to/screenshots.sh path/to/plenwick XVFB-DISPLAY"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402

PICTURES = ("window.png", "window@2x.png")
# The form, the result's text and the frame give hundreds; a blank or a
# single-colour grab gives one or two.
MIN_COLOURS = 64
# The inside of the result pane in dialog units, of the window's 423 x 277
# (ui/dialog_template.cpp): x from 40 to 400, y from 83 to 249.
RESULT_PANE = (40, 400, 83, 249)
DIALOG_UNITS = (423, 277)
# The generated lines make some 6 % of the pane dark; an empty pane none.
MIN_DARK_SHARE = 0.01


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def png_size(path):
    """The width and height in the header of a well-formed PNG file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s has no PNG signature" % path)
    pos, chunks, idat = 8, [], b""
    while pos < len(data):
        if pos + 8 > len(data):
            fail("%s ends inside a chunk header" % path)
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4 or zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            fail("%s: chunk %r is cut short or its CRC is wrong" % (path, kind))
        chunks.append(kind)
        if kind == b"IDAT":
            idat += body
        pos += 12 + length
    if not chunks or chunks[0] != b"IHDR" or chunks[-1] != b"IEND":
        fail("%s: chunks %r do not run from IHDR to IEND" % (path, chunks))
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    rows = zlib.decompress(idat)
    if len(rows) != height * (1 + (width * channels * depth + 7) // 8):
        fail("%s: the image data holds %d bytes for %d x %d" % (path, len(rows), width, height))
    return width, height


def rows(pixbuf, x0, x1, y0, y1):
    """The pixels of each row from x0 to x1 (excluded), y0 to y1, as
    (red, green, blue) tuples."""
    pixels, stride, n = pixbuf.get_pixels(), pixbuf.get_rowstride(), pixbuf.get_n_channels()
    for y in range(y0, y1):
        row = pixels[y * stride + x0 * n:y * stride + x1 * n]
        yield zip(row[0::n], row[1::n], row[2::n])


def colours(pixbuf):
    seen = set()
    for row in rows(pixbuf, 0, pixbuf.get_width(), 0, pixbuf.get_height()):
        seen.update(row)
    return len(seen)


def dark_share_in_result(pixbuf, client_w, client_h, left, top):
    (x0, x1, y0, y1), (du_w, du_h) = RESULT_PANE, DIALOG_UNITS
    area = rows(pixbuf, left + client_w * x0 // du_w, left + client_w * x1 // du_w, top + client_h * y0 // du_h,
                top + client_h * y1 // du_h)
    dark = total = 0
    for row in area:
        for r, g, b in row:
            total += 1
            dark += r + g + b < 3 * 128
    return dark / total


def main():
    script, plenwick, display = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run(["bash", script, out], env=dict(os.environ, PLENWICK=plenwick, XVFB_DISPLAY=display),
                             capture_output=True, text=True, timeout=100)
        if run.returncode != 0:
            fail("screenshots.sh exited with %d:\n%s%s" % (run.returncode, run.stdout, run.stderr))
        # "FILE: WxH, the window wxh, its frame LEFT RIGHT TOP BOTTOM"
        reported = {}
        for line in run.stdout.splitlines():
            m = re.fullmatch(r"(.*): (\d+)x(\d+), the window (\d+)x(\d+), its frame (\d+) (\d+) (\d+) (\d+)", line)
            if m:
                reported[os.path.basename(m.group(1))] = tuple(map(int, m.groups()[1:]))
        windows = {}
        for name in PICTURES:
            path = os.path.join(out, name)
            if not os.path.isfile(path):
                fail("%s was not made:\n%s" % (name, run.stdout))
            if name not in reported:
                fail("no size reported for %s:\n%s" % (name, run.stdout))
            width, height, client_w, client_h, left, right, top, bottom = reported[name]
            if (width, height) != (client_w + left + right, client_h + top + bottom):
                fail("%s: the frame %dx%d is not the window %dx%d with its extents %d %d %d %d" %
                     (name, width, height, client_w, client_h, left, right, top, bottom))
            if png_size(path) != (width, height):
                fail("%s is %dx%d, the window with its frame %dx%d" % ((name,) + png_size(path) + (width, height)))
            pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
            count = colours(pixbuf)
            if count < MIN_COLOURS:
                fail("%s has %d colours: nothing drawn" % (name, count))
            dark = dark_share_in_result(pixbuf, client_w, client_h, left, top)
            if dark < MIN_DARK_SHARE:
                fail("%s: %.1f %% of the result pane is dark: no result shown" % (name, 100 * dark))
            windows[name] = (client_w, client_h)
            print("%s: %dx%d, %d colours, %.1f %% of the result pane dark" % (name, width, height, count, 100 * dark))
        (w1, h1), (w2, h2) = windows["window.png"], windows["window@2x.png"]
        if abs(w2 - 2 * w1) > 2 or abs(h2 - 2 * h1) > 2:
            fail("the window at 200 %% is %dx%d, at 100 %% %dx%d" % (w2, h2, w1, h1))
    print("PASS")


main()
