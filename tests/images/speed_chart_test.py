"""Draws bench/chart.sh's chart from a small fixed table and reads the SVG
back: one bar per tool and job, in the tool's key entry; the clusters in the
table's order, plenwick-batch first; bar heights on a logarithmic scale. A
malformed table is refused without a chart.
Usage: speed_chart_test.py path/to/chart.sh"""
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
# Decades in J1, so that the bars' heights step evenly on a log scale; a tool
# name with a space and one with a quote, which gnuplot's strings must carry.
TABLE = [
    ("J1", "plenwick-batch", "0.001"),
    ("J1", "mawk", "0.01"),
    ("J1", "seq | sed", "0.1"),
    ("J1", "it's python", "1"),
    ("J2", "plenwick-batch", "0.002"),
    ("J2", "mawk", "10"),
]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def write_table(path, rows):
    with open(path, "w", encoding="utf-8") as f:
        f.write("job\ttool\tmedian_s\ttitle\n")
        for row in rows:
            f.write("\t".join(row) + "\tsome job\n")


def bars_by_tool(svg):
    """{tool: [(left x, top y, bottom y)]}: the filled boxes of each plot,
    with the key's sample boxes (not standing on the axis) left out."""
    boxes = {}
    for group in ET.parse(svg).getroot().iter(SVG + "g"):
        if not group.get("id", "").startswith("gnuplot_plot_"):
            continue
        title = group.find(SVG + "title")
        if title is None:
            fail("plot %s has no title" % group.get("id"))
        for polygon in group.iter(SVG + "polygon"):
            points = [tuple(map(float, p.split(","))) for p in polygon.get("points").split()]
            xs, ys = [p[0] for p in points], [p[1] for p in points]
            boxes.setdefault(title.text, []).append((min(xs), min(ys), max(ys)))
    if not boxes:
        fail("no plots in the chart")
    axis = max(b[2] for tool in boxes.values() for b in tool)
    return {tool: sorted(b for b in found if abs(b[2] - axis) < 0.05) for tool, found in boxes.items()}


def main():
    chart = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        table, svg = os.path.join(tmp, "results.tsv"), os.path.join(tmp, "speeds.svg")
        write_table(table, TABLE)
        run = subprocess.run(["bash", chart, table, svg], capture_output=True, text=True)
        if run.returncode != 0:
            fail("chart.sh exited with %d: %s" % (run.returncode, run.stderr))
        bars = bars_by_tool(svg)

        tools = sorted({row[1] for row in TABLE})
        if sorted(bars) != tools:
            fail("the plots are %r, not the tools %r" % (sorted(bars), tools))
        for tool in tools:
            jobs = [row[0] for row in TABLE if row[1] == tool]
            if len(bars[tool]) != len(jobs):
                fail("%s has %d bars for the jobs %r" % (tool, len(bars[tool]), jobs))

        # J1's bars left to right in the table's order, all left of J2's.
        j1 = [bars[tool][0] for _, tool, _ in TABLE[:4]]
        if [b[0] for b in j1] != sorted(b[0] for b in j1):
            fail("J1's bars are not in the table's order: %r" % j1)
        if max(b[0] for b in j1) >= min(bars["plenwick-batch"][1][0], bars["mawk"][1][0]):
            fail("J1's cluster does not stand left of J2's")
        # Each decade adds the same height.
        heights = [b[2] - b[1] for b in j1]
        steps = [b - a for a, b in zip(heights, heights[1:])]
        if min(steps) <= 0 or max(steps) - min(steps) > 0.5:
            fail("J1's heights %r do not step evenly over its decades" % heights)

        os.remove(svg)
        write_table(table, TABLE + [("J3", "gawk", "fast")])
        run = subprocess.run(["bash", chart, table, svg], capture_output=True, text=True)
        if run.returncode == 0 or os.path.exists(svg):
            fail("a row without a time made a chart")
        if "line 8" not in run.stderr:
            fail("the refusal does not name the line: %r" % run.stderr)
    print("PASS")


main()
