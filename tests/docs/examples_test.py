#!/usr/bin/env python3
"""Runs every command example in the given Markdown files and compares its
output with the text shown.

An example is a fenced block whose info string is "console example":

    ```console example
    $ plenwick-batch --template 'No.{n}' --range '{n}=1..3'
    No.1
    No.2
    No.3
    ```

Each "$ " line is a command (a line ending in a backslash goes on in the
next), run by bash; the lines up to the next command are what it prints,
standard output and standard error together. The commands of one block run
in turn in one fresh folder holding a copy of the fixtures (docs/examples/), so a
later one sees the files an earlier one wrote. A command whose status is not
0 shows it as a last line "[status N]".

Usage: examples_test.py BIN-FOLDER FIXTURES-FOLDER FILE.md|FOLDER...
       (a folder stands for the Markdown files in it)
       examples_test.py --self-test BIN-FOLDER
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^(\s*)```console example\s*$")


def examples(path):
    """(line number, [(command, expected output)]) for each example block."""
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, start, steps = len(m.group(1)), i + 1, []
        i += 1
        while i < len(lines) and lines[i].strip() != "```":
            line = lines[i][indent:]
            if line.startswith("$ "):
                command = line[2:]
                while command.endswith("\\") and i + 1 < len(lines):
                    i += 1
                    command += "\n" + lines[i][indent:]
                steps.append([command, []])
            elif steps:
                steps[-1][1].append(line)
            else:
                raise SystemExit(f"{path}:{i + 1}: an example's output comes before its command")
            i += 1
        if i == len(lines):
            raise SystemExit(f"{path}:{start}: an example block is not closed")
        yield start, [(c, "\n".join(out)) for c, out in steps]
        i += 1


def run(bin_folder, command, folder):
    env = dict(os.environ, PATH=f"{bin_folder}:{os.environ['PATH']}", LC_ALL="C.UTF-8", LANGUAGE="")
    done = subprocess.run(["bash", "-c", command], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    text = done.stdout.decode("utf-8", "replace").rstrip("\n")
    if done.returncode != 0:
        text += ("\n" if text else "") + f"[status {done.returncode}]"
    return text


def markdown_files(paths):
    for path in paths:
        if os.path.isdir(path):
            yield from sorted(os.path.join(path, n) for n in os.listdir(path) if n.endswith(".md"))
        else:
            yield path


def check(bin_folder, paths, fixtures=None):
    failures = count = 0
    for path in markdown_files(paths):
        for line, steps in examples(path):
            with tempfile.TemporaryDirectory(prefix="plenwick-example-") as folder:
                if fixtures:
                    shutil.copytree(fixtures, folder, dirs_exist_ok=True)
                for command, expected in steps:
                    count += 1
                    got = run(bin_folder, command, folder)
                    if got != expected.rstrip("\n"):
                        failures += 1
                        print(f"{path}:{line}: $ {command}\n--- shown\n{expected}\n--- printed\n{got}\n")
    print(f"{count} example commands, {failures} differ")
    return failures == 0 and count > 0


def self_test(bin_folder):
    """The checker fails on an edited output and passes on a true one."""
    true_block = "```console example\n$ printf 'a\\nb\\n'\na\nb\n$ false\n[status 1]\n```\n"
    edited = true_block.replace("\nb\n", "\nc\n", 1)
    results = []
    for text in (true_block, edited):
        with tempfile.NamedTemporaryFile("w", suffix=".md", delete=False) as f:
            f.write(text)
        results.append(check(bin_folder, [f.name]))
        os.unlink(f.name)
    return results == [True, False]


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--self-test":
        sys.exit(0 if self_test(sys.argv[2]) else 1)
    if len(sys.argv) < 4:
        raise SystemExit(__doc__)
    sys.exit(0 if check(os.path.abspath(sys.argv[1]), sys.argv[3:], os.path.abspath(sys.argv[2])) else 1)
