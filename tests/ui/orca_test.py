"""The window read by the real Orca: a result of five lines read line by
line, then 200,000 items joined by ", " into one line of 2,088,893
characters. Each Down must make Orca speak the next line as shown, exactly
what the pane reports for it, and nothing else, within a second of the key;
a field taking the focus is spoken with its whole text.
Argument: the speech log orca_test.sh keeps, one utterance a line after the
time it arrived."""
import subprocess
import sys
import time

import pyatspi

from atspi_support import application, fail, find, wait_for

# Each Down is spoken within this many seconds of the key press.
SPEECH_BOUND = 1.0
# Longer than any display line (1,280 bytes at most), far shorter than the
# long line: an utterance longer than this reads past what is shown.
LONGEST_UTTERANCE = 2000
ITEMS = 200000
LINE_LENGTH = 2088893
DOWNS = 6


class Speech:
    """Orca's utterances as they arrive in the log, each (time, text),
    read in order."""

    def __init__(self, path):
        self.log = open(path, encoding="utf-8", errors="replace")
        self.pending = ""
        self.heard = []
        self.read = 0

    def poll(self):
        self.pending += self.log.read()
        *lines, self.pending = self.pending.split("\n")
        for line in lines:
            arrived, _, text = line.partition(" ")
            # The record script makes the text's line breaks spaces; Orca
            # ends some utterances with one.
            self.heard.append((float(arrived), text.rstrip(" ")))
            if len(text) > LONGEST_UTTERANCE:
                fail("Orca spoke %d characters at once: %r..." % (len(text), text[:80]))

    def next(self, what, timeout=30.0):
        """The next utterance not read yet."""

        def arrived():
            self.poll()
            return self.read < len(self.heard)

        wait_for(arrived, "Orca to speak " + what, timeout)
        self.read += 1
        return self.heard[self.read - 1]

    def until(self, predicate, what, timeout=30.0):
        """Reads up to the first utterance that satisfies `predicate`; returns
        it and the texts read before it."""
        skipped = []
        end = time.monotonic() + timeout
        while True:
            arrived, text = self.next(what, max(0.0, end - time.monotonic()))
            if predicate(text):
                return arrived, text, skipped
            skipped.append(text)


def spoken_as(text):
    """A line as Orca speaks it: without its line break or trailing spaces."""
    return text.rstrip("\r\n").rstrip(" ")


def read_down(speech, result, lines, report):
    """Presses Down `lines` times in the focused result pane; each must make
    Orca speak the display line the caret reached, at once."""
    out = result.queryText()
    previous_end = out.getTextAtOffset(out.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)[2]
    for down in range(1, lines + 1):
        pressed = time.time()
        subprocess.run(["xdotool", "key", "Down"], check=True)
        arrived, spoken = speech.next("after Down %d" % down)
        caret = out.caretOffset
        line, start, end = out.getTextAtOffset(caret, pyatspi.TEXT_BOUNDARY_LINE_START)
        if (caret, start) != (previous_end, previous_end):
            fail("Down %d put the caret at %d in the line [%d, %d), not at the next line's start %d" %
                 (down, caret, start, end, previous_end))
        if spoken != spoken_as(line):
            fail("Down %d spoke %r, not the line [%d, %d) %r" % (down, spoken[:120], start, end, line[:120]))
        delay = arrived - pressed
        report.append("Down %d: %d characters [%d, %d) in %.3f s" % (down, len(spoken), start, end, delay))
        if delay > SPEECH_BOUND:
            fail("Down %d was spoken %.3f s after the key" % (down, delay))
        previous_end = end


def focus(speech, pane, name, report):
    """Moves the focus to `pane`; Orca must speak its name (and role), then
    the line at the caret."""
    asked = time.time()
    pane.queryComponent().grabFocus()
    speech.until(lambda text: text.startswith(name), "the focused pane's name")
    out = pane.queryText()
    line, start, end = out.getTextAtOffset(out.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)
    arrived, spoken = speech.next("the line in the focused pane")
    # The focus presentation ends the line with a full stop, a pause.
    if spoken not in (spoken_as(line), spoken_as(line) + "."):
        fail("the focus in %s spoke %r, not the line [%d, %d) %r" % (name, spoken[:120], start, end, line[:120]))
    report.append("focus in %s: %d characters [%d, %d) in %.3f s" % (name, len(spoken), start, end, arrived - asked))


def generate(speech, app, result, fields, length):
    """Fills the form and generates a result of `length` characters, the
    focus in a field. Orca has heard of the new result when this returns."""
    for name, text in fields:
        find(app, pyatspi.ROLE_TEXT, name).queryEditableText().setTextContents(text)
    find(app, pyatspi.ROLE_PUSH_BUTTON, "生成").queryAction().doAction(0)
    out = result.queryText()
    wait_for(lambda: out.characterCount == length, "a result of %d characters" % length)
    # Orca handles events in order: once it speaks of a focus moved after
    # the result came, it has handled the result's events. Moved to the
    # result at once, the focus could reach the pane before Orca handles
    # the change of text there, and Orca would take the focus as known and
    # say nothing of it; the same holds for a field whose text was just set,
    # so the focus goes to the Generate button.
    find(app, pyatspi.ROLE_PUSH_BUTTON, "生成").queryComponent().grabFocus()
    speech.until(lambda text: text.startswith("生成"), "the Generate button taking the focus")


def focus_field(speech, app, name):
    """Moves the focus to the field `name`; Orca must speak its name, then
    its whole text (Qt's own interface for a line edit lost the last
    character)."""
    field = find(app, pyatspi.ROLE_TEXT, name)
    field.queryComponent().grabFocus()
    _, _, skipped = speech.until(lambda text: text.startswith(name), "the field %s taking the focus" % name)
    _, spoken = speech.next("the text of the field " + name)
    text = field.queryText().getText(0, -1)
    if spoken != text + ".":
        fail("the field %s holding %r was spoken %r" % (name, text, spoken))
    return skipped


def main():
    speech = Speech(sys.argv[1])
    app = wait_for(lambda: application("plenwick"), "the program on the accessibility bus")
    wait_for(lambda: find(app, pyatspi.ROLE_TEXT, "模板"), "the template pane")
    result = find(app, pyatspi.ROLE_TEXT, "结果")
    # The window opens with the focus in the template pane, which Orca
    # announces once it follows the window.
    speech.until(lambda text: text.startswith("模板"), "the template pane as the window opens")
    report = []

    # Five lines, each read by a Down.
    generate(speech, app, result, (("模板", "No.{n}"), ("变量", "{n}"), ("终值", "5"), ("初值", "1")),
             len("No.1\r\n") * 5 - 2)
    focus(speech, result, "结果", report)
    read_down(speech, result, 4, report)

    # One line of 200,000 items, shown in display lines, each read by a Down.
    find(app, pyatspi.ROLE_RADIO_BUTTON, "自定义").queryAction().doAction(0)
    generate(speech, app, result, (("自定义分割符", ", "), ("终值", str(ITEMS))), LINE_LENGTH)
    focus(speech, result, "结果", report)
    read_down(speech, result, DOWNS, report)

    # Nothing more was said of the result: the next utterance is a field
    # taking the focus, a field of six digits.
    skipped = focus_field(speech, app, "终值")
    if skipped:
        fail("after the last Down Orca spoke %r" % [text[:120] for text in skipped])
    print("\n".join(report))
    print("PASS")


main()
