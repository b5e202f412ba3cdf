"""Reads and edits the window's text panes as a screen reader does, through
AT-SPI: a field's word and attributes at its end, the template pane's text,
the end of a 1,000,000-line result, and a key typed at the end of it, seen
as a text-changed and a caret-moved event; words and display lines inside
the same items joined into one line."""

import pyatspi
from gi.repository import GLib

from atspi_support import application, fail, find, wait_for, xdotool

LINES = 1000000


def wait_for_events(condition, timeout=15):
    """Runs the event loop until `condition` holds or `timeout` seconds pass."""
    loop = GLib.MainLoop()

    def check():
        if condition():
            loop.quit()
            return False
        return True

    GLib.timeout_add(50, check)
    GLib.timeout_add_seconds(timeout, loop.quit)
    loop.run()


def text_of(accessible):
    return accessible.queryText()


def main():
    app = wait_for(lambda: application("plenwick"), "the program on the accessibility bus")
    template = wait_for(lambda: find(app, pyatspi.ROLE_TEXT, "模板"), "the template pane")
    result = find(app, pyatspi.ROLE_TEXT, "结果")
    if result is None:
        fail("no result pane")

    # The focus starts in the template pane; the fields follow in Tab order,
    # the kind's radio group (left as it is) between the variable and the end.
    for field, text in (("template", "No.{n}"), ("variable", "{n}"), ("kind", ""), ("end", str(LINES)), ("start", "1")):
        if text:
            xdotool("type", "--delay", "20", text)
        xdotool("key", "Tab")
    read = text_of(template)
    if read.characterCount != 6 or read.getText(0, -1) != "No.{n}":
        fail("template pane reads %r" % read.getText(0, -1))
    line = tuple(read.getTextAtOffset(3, pyatspi.TEXT_BOUNDARY_LINE_START))
    if line != ("No.{n}", 0, 6):
        fail("template line reads %r" % (line,))

    # A field's word at its end, which Qt's own interface for a line edit
    # never answered (the window froze), and one run of attributes over its
    # text.
    end_field = find(app, pyatspi.ROLE_TEXT, "终值").queryText()
    digits = str(LINES)
    word = tuple(end_field.getTextAtOffset(len(digits), pyatspi.TEXT_BOUNDARY_WORD_START))
    if word != (digits, 0, len(digits)):
        fail("the end field's word at its end reads %r" % (word,))
    if tuple(end_field.getAttributeRun(2, False))[1:] != (0, len(digits)):
        fail("the end field's attributes run over %r" % (tuple(end_field.getAttributeRun(2, False))[1:],))

    generate = find(app, pyatspi.ROLE_PUSH_BUTTON, "生成")
    generate.queryAction().doAction(0)
    out = text_of(result)
    expected_count = sum(3 + len(str(n)) for n in range(1, LINES + 1)) + 2 * (LINES - 1)
    wait_for(lambda: out.characterCount == expected_count, "the generated result's length")
    last = tuple(out.getTextAtOffset(expected_count - 1, pyatspi.TEXT_BOUNDARY_LINE_START))
    if last[0] != "No.%d" % LINES or last[2] != expected_count:
        fail("the last line reads %r" % (last,))
    if out.getText(expected_count - 18, expected_count) != "%d\r\nNo.%d" % (LINES - 1, LINES):
        fail("the end reads %r" % out.getText(expected_count - 18, expected_count))

    # Type a key at the end of the result and watch the events.
    events = []

    def on_event(event):
        if event.source is not None and event.source.name == "结果":
            events.append((event.type, event.detail1, event.any_data))

    pyatspi.Registry.registerEventListener(on_event, "object:text-changed:insert", "object:text-caret-moved")
    result.queryComponent().grabFocus()
    out.setCaretOffset(expected_count)
    xdotool("key", "Z")
    wait_for_events(lambda: any(e[0] == "object:text-changed:insert" and e[1] == expected_count and e[2] == "Z"
                                for e in events) and
                    any(e[0] == "object:text-caret-moved" and e[1] == expected_count + 1 for e in events))
    if not any(e[0] == "object:text-changed:insert" and e[2] == "Z" for e in events):
        fail("no text-changed event for the typed key: %r" % events)
    if not any(e[0] == "object:text-caret-moved" and e[1] == expected_count + 1 for e in events):
        fail("no caret-moved event after the typed key: %r" % events)
    if out.getText(expected_count - 10, -1) != "No.%dZ" % LINES:
        fail("the end after typing reads %r" % out.getText(expected_count - 10, -1))

    # The items joined by ", " make one line of 11 MB, shown in pieces by
    # display breaks; it reads as the text: the same length as the lines of
    # CR LF above (", " is two characters too), its end, and a key typed in
    # its middle reported at the text's offset.
    find(app, pyatspi.ROLE_RADIO_BUTTON, "自定义").queryAction().doAction(0)
    separator = wait_for(lambda: find(app, pyatspi.ROLE_TEXT, "自定义分割符"), "the separator field")
    separator.queryEditableText().setTextContents(", ")
    generate.queryAction().doAction(0)
    wait_for(lambda: out.characterCount == expected_count and out.getText(0, 8) == "No.1, No",
             "the long line's length")
    if out.getText(expected_count - 18, expected_count) != "%d, No.%d" % (LINES - 1, LINES):
        fail("the long line's end reads %r" % out.getText(expected_count - 18, expected_count))
    # Words inside the long line are those of the one-line fields: the
    # digits of an item, the dot before them, the ", " after them.
    n = 123456
    item = sum(3 + len(str(k)) + 2 for k in range(1, n))
    for query, expected in ((out.getTextAtOffset, ("123456", item + 3, item + 9)),
                            (out.getTextBeforeOffset, (".", item + 2, item + 3)),
                            (out.getTextAfterOffset, (", ", item + 9, item + 11))):
        got = tuple(query(item + 5, pyatspi.TEXT_BOUNDARY_WORD_START))
        if got != expected:
            fail("%s at %d reads %r, not %r" % (query.__name__, item + 5, got, expected))
    # A line is the line as shown, between display breaks: what a screen
    # reader speaks for a Down, and the lines after and before it tile the
    # text.
    line, start, end = out.getTextAtOffset(item + 5, pyatspi.TEXT_BOUNDARY_LINE_START)
    if not (start <= item + 5 < end and 0 < end - start <= 2048 and line == out.getText(start, end)):
        fail("the display line at %d reads %d characters [%d, %d)" % (item + 5, len(line), start, end))
    after = tuple(out.getTextAfterOffset(item + 5, pyatspi.TEXT_BOUNDARY_LINE_START))
    before = tuple(out.getTextBeforeOffset(item + 5, pyatspi.TEXT_BOUNDARY_LINE_START))
    if after[1] != end or before[2] != start or not 0 < len(after[0]) <= 2048 or not 0 < len(before[0]) <= 2048:
        fail("the display lines around [%d, %d) are [%d, %d) and [%d, %d)" %
             (start, end, before[1], before[2], after[1], after[2]))
    middle = expected_count // 2
    expected_middle = out.getText(middle - 5, middle) + "Q" + out.getText(middle, middle + 5)
    events.clear()
    result.queryComponent().grabFocus()
    out.setCaretOffset(middle)
    xdotool("key", "Q")
    wait_for_events(lambda: any(e[0] == "object:text-changed:insert" and e[2] == "Q" for e in events))
    if ("object:text-changed:insert", middle, "Q") not in events:
        fail("no text-changed event at %d in the long line: %r" % (middle, events))
    if out.getText(middle - 5, middle + 6) != expected_middle:
        fail("the long line around the key reads %r" % out.getText(middle - 5, middle + 6))
    print("PASS")


main()
