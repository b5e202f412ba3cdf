"""Save into a FIFO read by `head -n 3`, which ends after three lines while
the real program still writes a result of 200,000 lines: the program, which
the broken pipe would end by SIGPIPE, stays, says the save failed, and keeps
its result. Driven through AT-SPI, the save dialog and questions included."""
import os
import subprocess
import tempfile

import pyatspi

from atspi_support import application, fail, wait_for

LINES = 200000


def find(root, predicate):
    try:
        return pyatspi.findDescendant(root, predicate)
    except Exception:  # a window closing while it is searched
        return None


def named(role, name):
    return lambda a: a.getRole() == role and a.name == name


def windows(app):
    return [app.getChildAtIndex(index) for index in range(app.childCount)]


def press(button):
    button.queryAction().doAction(0)


def main():
    folder = tempfile.mkdtemp()
    fifo = os.path.join(folder, "result.fifo")
    os.mkfifo(fifo)
    reader = subprocess.Popen(["head", "-n", "3", fifo], stdout=subprocess.PIPE)

    app = wait_for(lambda: application("plenwick"), "the program on the accessibility bus")
    pid = app.get_process_id()
    main_window = wait_for(lambda: next((w for w in windows(app) if w.name == "Plenwick 0.1"), None), "the window")
    for name, text in (("模板", "No.{n}"), ("变量", "{n}"), ("终值", str(LINES)), ("初值", "1")):
        find(main_window, named(pyatspi.ROLE_TEXT, name)).queryEditableText().setTextContents(text)
    press(find(main_window, named(pyatspi.ROLE_PUSH_BUTTON, "生成")))
    out = find(main_window, named(pyatspi.ROLE_TEXT, "结果")).queryText()
    length = sum(3 + len(str(n)) for n in range(1, LINES + 1)) + 2 * (LINES - 1)
    wait_for(lambda: out.characterCount == length, "the result")

    # The save dialog: the FIFO's name in its file name field, then its
    # accept button (the only button whose name starts like the window's
    # 保存), and Yes to the question whether to replace it.
    press(find(main_window, named(pyatspi.ROLE_PUSH_BUTTON, "保存")))
    dialog = wait_for(lambda: next((w for w in windows(app) if w is not None and w.name != "Plenwick 0.1"), None),
                      "the save dialog")
    name_field = wait_for(lambda: find(dialog, lambda a: a.getRole() == pyatspi.ROLE_TEXT and a.getState().contains(
        pyatspi.STATE_FOCUSED)), "the save dialog's file name field")
    name_field.queryEditableText().setTextContents(fifo)
    accept = find(dialog, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.name.startswith("保存"))
    if accept is None:
        fail("no accept button in the save dialog")
    press(accept)
    yes = wait_for(lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                                a.name.replace("&", "").startswith(("是", "Yes"))), "the question whether to replace")
    press(yes)

    # The reader takes three lines and ends; the write that follows fails.
    try:
        lines, _ = reader.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        fail("head -n 3 did not end")
    if lines != b"No.1\r\nNo.2\r\nNo.3\r\n":
        fail("head -n 3 read %r" % lines)
    message = wait_for(
        lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_LABEL and fifo in a.name), "the failed save's message")
    if not message.name.startswith("写入文件“%s”时出错，文件未保存：" % fifo):
        fail("the message reads %r" % message.name)
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        fail("the program ended")
    print("message: " + message.name)

    # The message dismissed, the window holds its result as it was.
    ok = wait_for(lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_PUSH_BUTTON and
                               a.name.replace("&", "").startswith(("确定", "OK"))), "the message's OK")
    press(ok)
    wait_for(lambda: find(app, lambda a: a.getRole() == pyatspi.ROLE_LABEL and fifo in a.name) is None,
             "the message to close")
    if out.characterCount != length or out.getText(length - 9, length) != "No.%d" % LINES:
        fail("the result after the failed save reads %d characters" % out.characterCount)
    os.kill(pid, 0)
    os.unlink(fifo)
    os.rmdir(folder)
    print("PASS")


main()
