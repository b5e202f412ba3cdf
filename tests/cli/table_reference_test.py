#!/usr/bin/env python3
"""plenwick-batch's --table against Python's csv module on random tables.

Two kinds of table, from a fixed seed (give another as the second argument):
  - written by csv.writer (minimal or full quoting, CR LF or LF line ends)
    from random fields of commas, quotes, CR, LF, blanks, Chinese text and
    empty ones: plenwick-batch must read back exactly the rows written;
  - random bytes of the same alphabet, well-formed or not: where Python's
    reader (strict, blank lines skipped as csv.DictReader skips them) reads
    a valid table (a header of distinct, non-empty names without line
    breaks, every row as long as it), plenwick-batch must give its rows;
    where it refuses, or the table breaks a table rule, plenwick-batch must
    end with status 1 and name a row.

Each row is written through the template as \x03 then its fields joined by
\x1f, items joined by \x1e; the names are wrapped as \x01NAME\x02 by
--table-names, so no name can match inside another. None of these bytes
occurs in the tables.

Usage: table_reference_test.py PLENWICK-BATCH [SEED]
"""
import csv
import io
import os
import random
import subprocess
import sys
import tempfile

PROGRAM = sys.argv[1]
SEED = int(sys.argv[2]) if len(sys.argv) > 2 else 20261214
CASES = 150

PIECES = ["a", "b", "Z", "0", " ", ",", '"', "\r", "\n", "\r\n", "北京", "张三", "\t", "", "x y"]


def random_field(rng):
    return "".join(rng.choice(PIECES) for _ in range(rng.randrange(0, 5)))


def random_name(rng, taken):
    while True:
        name = "".join(rng.choice(["c", "o", "l", "名", " ", '"', ","]) for _ in range(rng.randrange(1, 4)))
        if name not in taken:
            return name


def run(table_bytes, names_count_hint, tsv=False):
    """Runs plenwick-batch on the table; returns (status, stdout, stderr)."""
    with tempfile.NamedTemporaryFile(suffix=".csv", delete=False) as f:
        f.write(table_bytes)
        path = f.name
    try:
        return _run(path, names_count_hint, tsv)
    finally:
        os.unlink(path)


def _run(path, names, tsv):
    template = "\x03" + "\x1f".join("\x01" + n + "\x02" for n in names)
    args = [PROGRAM, "--table", path, "--table-names", "\x01*\x02", "--template", template, "--separator", "\x1e"]
    if tsv:
        args += ["--table-format", "tsv"]
    done = subprocess.run(args, capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8", "replace")


def expected_output(rows):
    return "\x1e".join("\x03" + "\x1f".join(row) for row in rows)


def python_table(text, delimiter):
    """The header and rows Python reads, or None where it refuses the text
    or the table rules do."""
    try:
        records = [r for r in csv.reader(io.StringIO(text, newline=""), delimiter=delimiter, strict=True) if r != []]
    except csv.Error:
        return None
    if not records:
        return None
    header, rows = records[0], records[1:]
    if any(n == "" or "\r" in n or "\n" in n for n in header) or len(set(header)) != len(header):
        return None
    if any(len(r) != len(header) for r in rows):
        return None
    return header, rows


failures = []
verdicts = {"read": 0, "refused": 0}


def check(label, table_text, delimiter=","):
    expected = python_table(table_text, delimiter)
    names = expected[0] if expected else []
    if not names:
        # A refused table: any template will do.
        names = ["x"]
    status, out, err = run(table_text.encode("utf-8"), names, tsv=delimiter == "\t")
    verdicts["refused" if expected is None else "read"] += 1
    if expected is None:
        if status != 1 or "row " not in err and "header" not in err:
            failures.append(f"{label}: Python refuses {table_text!r}; plenwick-batch gave {status}, {err!r}")
        return
    want = expected_output(expected[1])
    if status != 0 or out != want:
        failures.append(f"{label}: {table_text!r}: expected {want!r}, got status {status}, {out!r}, {err!r}")


def main():
    rng = random.Random(SEED)
    for case in range(CASES):
        # Tables csv.writer writes.
        columns = rng.randrange(1, 5)
        header = []
        for _ in range(columns):
            header.append(random_name(rng, header))
        rows = [[random_field(rng) for _ in range(columns)] for _ in range(rng.randrange(0, 6))]
        delimiter = rng.choice([",", ",", "\t"])
        out = io.StringIO(newline="")
        writer = csv.writer(out, delimiter=delimiter, lineterminator=rng.choice(["\r\n", "\n"]),
                            quoting=rng.choice([csv.QUOTE_MINIMAL, csv.QUOTE_ALL]))
        writer.writerow(header)
        writer.writerows(rows)
        text = out.getvalue()
        if rng.random() < 0.3:
            text = text.rstrip("\r\n")  # no line break after the last row
        # A one-column row of one empty field is written as a blank line
        # by csv.writer with minimal quoting, which a reader skips.
        if columns == 1 and any(r == [""] for r in rows):
            continue
        check(f"written #{case}", text, delimiter)

        # Random text of the same alphabet.
        raw = "".join(rng.choice(["a", ",", ",", '"', '"', "\n", "\r\n", "\r", "中", " "]) for _ in range(rng.randrange(0, 30)))
        check(f"raw #{case}", "h,i\n" + raw if rng.random() < 0.7 else raw)

    if failures:
        print("\n".join(failures[:20]))
        print(f"{len(failures)} of {sum(verdicts.values())} tables disagree (seed {SEED})")
        return 1
    print(f"{sum(verdicts.values())} tables read as Python's csv reads them (seed {SEED}): "
          f"{verdicts['read']} read, {verdicts['refused']} refused by both")
    return 0


sys.exit(main())
