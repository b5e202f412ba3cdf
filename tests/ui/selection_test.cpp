// Selecting, copying and pasting in the result pane, checked through
// QClipboard: the clipboard and the X11 primary selection hold exactly the
// selected text. Runs on an X display (xvfb-run), where the primary selection
// exists; elsewhere its checks are skipped.
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include "tests/ui/window_test_support.h"
#include "ui/text_pane.h"

using namespace plenwick::ui;
using namespace plenwick::ui::testing;

namespace {

using Sci = QsciScintillaBase;

constexpr int kLines = 300000;

// "No.1\r\n" ... "No.<kLines>", as the window generates it.
QString Lines(int first, int last) {
  QString text;
  for (int n = first; n <= last; ++n) {
    if (n > first) text += QStringLiteral("\r\n");
    text += QStringLiteral("No.") + QString::number(n);
  }
  return text;
}

QString PaneText(const TextPane* pane) { return QString::fromStdU16String(pane->Text()); }
QString Selected(const TextPane* pane) { return QString::fromUtf8(Editor(pane)->Document().SelectedUtf8()); }

// A key with its modifiers, as a row of a table.
struct Stroke {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
};
const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;

}  // namespace

Q_DECLARE_METATYPE(QList<Stroke>)

class SelectionTest : public QObject, protected WindowFixture<> {
  Q_OBJECT

 private:
  PaneEditor* ResultEditor() { return Editor(Result()); }
  QClipboard* Clipboard() { return QApplication::clipboard(); }
  bool HasPrimary() { return Clipboard()->supportsSelection(); }

  void Press(const QList<Stroke>& strokes) {
    for (const Stroke& stroke : strokes) QTest::keyClick(ResultEditor(), stroke.key, stroke.modifiers);
  }
  // The viewport point of a position in the result pane.
  QPoint PointOf(long position) {
    const long x = ResultEditor()->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, position);
    const long y = ResultEditor()->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, position);
    return {static_cast<int>(x), static_cast<int>(y) + 2};
  }
  long LineStart(long line) {
    return ResultEditor()->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  }

 private slots:
  void init() {
    QVERIFY(OpenWindow());
    Fill("No.{n}", "{n}", "1", QString::number(kLines));
    Generate();
    Result()->setFocus();
    Clipboard()->clear(QClipboard::Clipboard);
  }
  void cleanup() { CloseWindow(); }

  // Each way of selecting leaves exactly the selected text in the primary
  // selection, and Ctrl+C puts the same on the clipboard.
  void keyboardSelections_data() {
    QTest::addColumn<QList<Stroke>>("strokes");
    QTest::addColumn<QString>("expected");
    const QString all = Lines(1, kLines);
    QTest::newRow("select all") << QList<Stroke>{{Qt::Key_A, kCtrl}} << all;
    QTest::newRow("shift+ctrl+end from the top")
        << QList<Stroke>{{Qt::Key_Home, kCtrl}, {Qt::Key_End, kCtrl | kShift}} << all;
    QTest::newRow("shift+up twice from the end")
        << QList<Stroke>{{Qt::Key_End, kCtrl}, {Qt::Key_Up, kShift}, {Qt::Key_Up, kShift}}
        << "\r\n" + Lines(kLines - 1, kLines);
    const Stroke right{Qt::Key_Right, kShift};
    QTest::newRow("shift+right from the top")
        << QList<Stroke>{{Qt::Key_Home, kCtrl}, right, right, right, right} << QStringLiteral("No.1");
    QTest::newRow("shift+home on the last line")
        << QList<Stroke>{{Qt::Key_End, kCtrl}, {Qt::Key_Home, kShift}} << Lines(kLines, kLines);
    QTest::newRow("ctrl+shift+left: the word before")
        << QList<Stroke>{{Qt::Key_End, kCtrl}, {Qt::Key_Left, kCtrl | kShift}} << QString::number(kLines);
    // The anchor stays where the first extending key left it.
    QTest::newRow("up from the end to the top, then down a line")
        << QList<Stroke>{{Qt::Key_End, kCtrl}, {Qt::Key_Home, kCtrl | kShift}, {Qt::Key_Down, kShift}}
        << all.mid(Lines(1, 1).size() + 2);
    QTest::newRow("back to the anchor: nothing selected")
        << QList<Stroke>{{Qt::Key_Home, kCtrl}, {Qt::Key_Right, kShift}, {Qt::Key_Left, kShift}} << QString();
  }
  void keyboardSelections() {
    QFETCH(QList<Stroke>, strokes);
    QFETCH(QString, expected);
    Press(strokes);
    QCOMPARE(Selected(Result()), expected);
    if (HasPrimary()) {
      QCOMPARE(Clipboard()->text(QClipboard::Selection), AsOffered(expected));
      QCOMPARE(Clipboard()->ownsSelection(), !expected.isEmpty());
    }
    QTest::keyClick(ResultEditor(), Qt::Key_C, kCtrl);
    QCOMPARE(Clipboard()->text(), AsOffered(expected));  // empty: Ctrl+C with nothing selected copies nothing
  }

  // The clipboard keeps what was copied; the primary selection follows the
  // selection and is given up when nothing is selected.
  void clipboardIsASnapshotPrimaryFollowsTheSelection() {
    Press({{Qt::Key_Home, kCtrl}, {Qt::Key_End, kShift}, {Qt::Key_C, kCtrl}});
    Press({{Qt::Key_Down, kNone}, {Qt::Key_Home, kShift}});
    QCOMPARE(Clipboard()->text(), QStringLiteral("No.1"));
    QCOMPARE(Clipboard()->mimeData()->data(QStringLiteral("text/plain;charset=utf-8")), QByteArray("No.1"));
    if (!HasPrimary()) QSKIP("no primary selection on this platform");
    QCOMPARE(Clipboard()->text(QClipboard::Selection), QStringLiteral("No.2"));
    QTest::keyClick(ResultEditor(), Qt::Key_Right);
    QVERIFY(!Clipboard()->ownsSelection());
    QVERIFY(Clipboard()->text(QClipboard::Selection).isEmpty());
  }

  void copyAndPasteAll() {
    const QString all = Lines(1, kLines);
    Press({{Qt::Key_A, kCtrl}, {Qt::Key_C, kCtrl}, {Qt::Key_End, kCtrl}, {Qt::Key_V, kCtrl}});
    QCOMPARE(PaneText(Result()), all + all);
    QCOMPARE(ResultEditor()->SendScintilla(Sci::SCI_GETCURRENTPOS), ResultEditor()->SendScintilla(Sci::SCI_GETLENGTH));
    QTest::keyClick(ResultEditor(), Qt::Key_Z, kCtrl);
    QCOMPARE(PaneText(Result()), all);
    // Pasted over the whole selection: the same text, one undo step.
    Press({{Qt::Key_A, kCtrl}, {Qt::Key_V, kCtrl}});
    QCOMPARE(PaneText(Result()), all);
    Press({{Qt::Key_Z, kCtrl}});
    QCOMPARE(PaneText(Result()), all);
    QVERIFY(dlg->HasUnsavedResult());
  }

  void cutAndPasteElsewhere() {
    Press({{Qt::Key_Home, kCtrl}, {Qt::Key_End, kShift}, {Qt::Key_X, kCtrl}});
    QCOMPARE(Clipboard()->text(), QStringLiteral("No.1"));
    Press({{Qt::Key_Down, kNone}, {Qt::Key_End, kNone}, {Qt::Key_V, kCtrl}});
    QCOMPARE(PaneText(Result()).left(16), QStringLiteral("\r\nNo.2No.1\r\nNo.3"));
  }

  // Copy offers the platform's line breaks to other programs (LF; CR LF
  // would show as ^M in a terminal), read by xclip on X; the pane keeps
  // CR LF, and a paste back gives the same text.
  void copyOffersLfLineBreaks() {
    Press({{Qt::Key_Home, kCtrl}, {Qt::Key_Down, kShift}, {Qt::Key_Down, kShift}, {Qt::Key_End, kShift}});
    Press({{Qt::Key_C, kCtrl}});
    QCOMPARE(Clipboard()->mimeData()->data(QStringLiteral("text/plain;charset=utf-8")), QByteArray("No.1\nNo.2\nNo.3"));
    QCOMPARE(Clipboard()->text(), QStringLiteral("No.1\nNo.2\nNo.3"));
    const QString all = PaneText(Result());
    Press({{Qt::Key_V, kCtrl}});  // over the same selection
    QCOMPARE(PaneText(Result()), all);
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) QSKIP("no X clipboard on this platform");
    if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty()) QSKIP("xclip is not installed");
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard", "-target", "UTF8_STRING"});
    // The window answers xclip's request from its event loop.
    QTRY_VERIFY_WITH_TIMEOUT(xclip.state() == QProcess::NotRunning, 10000);
    QCOMPARE(xclip.exitCode(), 0);
    QCOMPARE(xclip.readAllStandardOutput(), QByteArray("No.1\nNo.2\nNo.3"));
  }

  // Text another program put on the clipboard is pasted with its line
  // breaks made CR LF, as typed ones are.
  void pasteFromElsewhereConvertsLineBreaks() {
    Clipboard()->setText(QStringLiteral("a\nb\rc\r\nd"));
    Press({{Qt::Key_Home, kCtrl}, {Qt::Key_V, kCtrl}});
    QCOMPARE(PaneText(Result()).left(14), QStringLiteral("a\r\nb\r\nc\r\ndNo.1"));
  }

  void mouseSelections() {
    // A drag from the start of line 2 to the start of line 4.
    QWidget* view = ResultEditor()->viewport();
    QTest::mousePress(view, Qt::LeftButton, kNone, PointOf(LineStart(1)));
    QTest::mouseMove(view, PointOf(LineStart(2)));
    QTest::mouseMove(view, PointOf(LineStart(3)));
    QTest::mouseRelease(view, Qt::LeftButton, kNone, PointOf(LineStart(3)));
    QCOMPARE(Selected(Result()), QStringLiteral("No.2\r\nNo.3\r\n"));
    if (HasPrimary()) QCOMPARE(Clipboard()->text(QClipboard::Selection), QStringLiteral("No.2\nNo.3\n"));
    // Shift+click extends from the same anchor.
    QTest::mouseClick(view, Qt::LeftButton, kShift, PointOf(LineStart(4)));
    QCOMPARE(Selected(Result()), QStringLiteral("No.2\r\nNo.3\r\nNo.4\r\n"));
    if (HasPrimary()) QCOMPARE(Clipboard()->text(QClipboard::Selection), QStringLiteral("No.2\nNo.3\nNo.4\n"));
    // A double click selects a word (QTest sends the double click alone).
    const QPoint word = PointOf(LineStart(5) + 1);
    QTest::mouseClick(view, Qt::LeftButton, kNone, word);
    QTest::mouseDClick(view, Qt::LeftButton, kNone, word);
    QTest::mouseRelease(view, Qt::LeftButton, kNone, word);
    QCOMPARE(Selected(Result()), QStringLiteral("No"));
    if (HasPrimary()) QCOMPARE(Clipboard()->text(QClipboard::Selection), QStringLiteral("No"));
  }

  // Held below the text, a drag scrolls and extends the selection on the
  // editor's timer; the primary selection still holds exactly the selection.
  void dragHeldBelowTheTextScrolls() {
    QWidget* view = ResultEditor()->viewport();
    QTest::mousePress(view, Qt::LeftButton, kNone, PointOf(LineStart(1)));
    const QPoint below(10, view->height() + 20);
    QTest::mouseMove(view, below);
    const auto firstVisible = [this] { return ResultEditor()->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE); };
    const long before = firstVisible();
    QTRY_VERIFY(firstVisible() > before + 5);
    QTest::mouseRelease(view, Qt::LeftButton, kNone, below);
    const QString selected = Selected(Result());
    QVERIFY(selected.startsWith(QStringLiteral("No.2\r\n")));
    QCOMPARE(selected, PaneText(Result()).mid(6, selected.size()));
    if (HasPrimary()) QCOMPARE(Clipboard()->text(QClipboard::Selection), AsOffered(selected));
  }

  // A middle click pastes the primary selection at the click, also when it
  // comes from the pane itself.
  void middleClickPastesThePrimarySelection() {
    if (!HasPrimary()) QSKIP("no primary selection on this platform");
    Press({{Qt::Key_Home, kCtrl}, {Qt::Key_End, kShift}});
    QTest::mouseClick(ResultEditor()->viewport(), Qt::MiddleButton, kNone, PointOf(LineStart(2)));
    QCOMPARE(PaneText(Result()).left(20), QStringLiteral("No.1\r\nNo.2\r\nNo.1No.3"));
  }
};

QTEST_MAIN(SelectionTest)
#include "selection_test.moc"
