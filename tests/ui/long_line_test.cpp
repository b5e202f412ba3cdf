// Lines longer than a pane's display line, through the real window: shown in
// short editor lines, read back, saved and copied exactly as generated, and
// edited where the user edits, undo and redo included. Runs on an X display
// (xvfb-run) for the primary selection; elsewhere those checks are skipped.
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "tests/ui/window_test_support.h"
#include "ui/display_breaks.h"
#include "ui/text_pane.h"

using namespace plenwick::ui;
using namespace plenwick::ui::testing;

namespace {

using Sci = QsciScintillaBase;

constexpr int kItems = 20000;  // "#1, #2, ..., #20000": one line of 148,892 bytes
constexpr long kLongestAfterEdits = 2 * static_cast<long>(kLongestDisplayLine);

QString Joined(const QString& templ, int items, const QString& separator) {
  QString text;
  for (int n = 1; n <= items; ++n) {
    if (n > 1) text += separator;
    text += QString(templ).replace(QStringLiteral("{n}"), QString::number(n));
  }
  return text;
}

QString PaneText(const TextPane* pane) { return QString::fromStdU16String(pane->Text()); }

long EditorLines(TextPane* pane) { return Editor(pane)->SendScintilla(Sci::SCI_GETLINECOUNT); }

// The longest editor line of a pane, in bytes without its line end.
long LongestEditorLine(TextPane* pane) {
  long longest = 0;
  for (unsigned long line = 0; line < static_cast<unsigned long>(EditorLines(pane)); ++line) {
    longest = std::max(longest, Editor(pane)->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line) -
                                    Editor(pane)->SendScintilla(Sci::SCI_POSITIONFROMLINE, line));
  }
  return longest;
}

// The saved file's form of a text: every line break CR LF.
QByteArray Saved(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(u'\r', u'\n')
      .replace(QStringLiteral("\n"), QStringLiteral("\r\n"))
      .toUtf8();
}

// The editor's point of `position` in its viewport, inside the line.
QPoint PointOf(PaneEditor* editor, long position) {
  return {static_cast<int>(editor->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, position)),
          static_cast<int>(editor->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, position)) + 2};
}

// Drops `data` on `editor` at `position`, as a drag that ends there does.
void Drop(PaneEditor* editor, const QMimeData* data, long position) {
  editor->SendScintilla(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(position), position);
  const QPoint point = PointOf(editor, position);
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(point, actions, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor->viewport(), &enter);
  QDragMoveEvent move(point, actions, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor->viewport(), &move);
  QDropEvent drop(QPointF(point), actions, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor->viewport(), &drop);
}

bool IsWordCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// How a text with line breaks arrives in a pane.
enum class Arrival { Paste, MiddleClick, InputMethod };

// Where an edit's keys are pressed: the ends of the text, or just before or
// just after the first display break.
enum class Place { Start, End, BeforeBreak, AfterBreak };

struct Stroke {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

}  // namespace

Q_DECLARE_METATYPE(Arrival)
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(QList<Stroke>)

class LongLineTest : public QObject, protected WindowFixture<> {
  Q_OBJECT

 private:
  QClipboard* Clipboard() { return QApplication::clipboard(); }

  void Generate(const QString& templ, int items, const QString& separator) {
    QVERIFY(Template()->SetText(templ.toStdU16String()));
    Type(Control("IDC_VARIABLE"), QStringLiteral("{n}"));
    Type(Control("IDC_START"), QStringLiteral("1"));
    Type(Control("IDC_END"), QString::number(items));
    Click("IDC_SEP_CUSTOM");
    Edit("IDC_SEPARATOR")->setText(separator);
    WindowFixture::Generate();
    QCOMPARE(PromptTexts(*services), QStringList());
  }

  // Puts the caret at `place` in the result; its offset in the text.
  long PutCaret(Place place) {
    TextPane* pane = Result();
    switch (place) {
      case Place::Start: QTest::keyClick(Editor(pane), Qt::Key_Home, Qt::ControlModifier); return 0;
      case Place::End:
        QTest::keyClick(Editor(pane), Qt::Key_End, Qt::ControlModifier);
        return static_cast<long>(PaneText(pane).size());
      case Place::BeforeBreak: {
        const long position = Editor(pane)->SendScintilla(Sci::SCI_GETLINEENDPOSITION, 0UL);
        Editor(pane)->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position));
        return position;
      }
      case Place::AfterBreak: {
        const long position = Editor(pane)->SendScintilla(Sci::SCI_POSITIONFROMLINE, 1UL);
        Editor(pane)->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position));
        return position - 1;
      }
    }
    return -1;
  }

  // Generates "#{n}" joined by ", " (one long line) and selects its first two
  // display lines (Ctrl+Home, Shift+Down twice), across two breaks; returns
  // the result's text.
  QString SelectFirstTwoDisplayLines() {
    Generate(QStringLiteral("#{n}"), kItems, QStringLiteral(", "));
    PaneEditor* result = Editor(Result());
    Result()->setFocus();
    QTest::keyClick(result, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(result, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(result, Qt::Key_Down, Qt::ShiftModifier);
    return Joined(QStringLiteral("#{n}"), kItems, QStringLiteral(", "));
  }

 private slots:
  void init() { QVERIFY(OpenWindow()); }
  void cleanup() { CloseWindow(); }

  // A result is shown whole, in short editor lines when its line breaks are
  // all CR LF, unbroken otherwise; the pane, the saved file, the clipboard
  // and the primary selection all hold exactly the generated text.
  void resultReadsBackExactly_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("broken");
    QTest::newRow("one line joined by a comma") << "#{n}" << kItems << ", " << true;
    QTest::newRow("characters beyond ASCII") << "第{n}项" << kItems << "，" << true;
    QTest::newRow("lines of CR LF") << QString(6000, u'a') + "{n}\r\n" + QString(6000, u'b') << 3 << ";" << true;
    // Display breaks are made while the text streams in and taken out again
    // at the first bare LF.
    QTest::newRow("a bare LF between long items") << QString(120000, u'a') + "{n}" << 3 << "\n" << false;
    QTest::newRow("a bare CR between long items") << QString(120000, u'a') + "{n}" << 3 << "\r" << false;
  }
  void resultReadsBackExactly() {
    QFETCH(QString, templ);
    QFETCH(int, items);
    QFETCH(QString, separator);
    QFETCH(bool, broken);
    Generate(templ, items, separator);
    const QString expected = Joined(templ, items, separator);
    TextPane* pane = Result();
    QCOMPARE(PaneText(pane), expected);
    QCOMPARE(LongestEditorLine(pane) <= static_cast<long>(kLongestDisplayLine), broken);
    // The caret on an unbroken line of over 100,000 bytes does not blink:
    // each blink would repaint the whole line.
    QTRY_COMPARE(Editor(pane)->SendScintilla(Sci::SCI_GETCARETPERIOD) > 0, broken);

    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("result.txt"));
    services->AnswerSaveWith(path);
    QTest::mouseClick(Control<QPushButton>("IDC_SAVE"), Qt::LeftButton);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), Saved(expected));

    pane->setFocus();
    QTest::keyClick(Editor(pane), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Editor(pane), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Clipboard()->text(), AsOffered(expected));
    if (Clipboard()->supportsSelection()) QCOMPARE(Clipboard()->text(QClipboard::Selection), AsOffered(expected));
    // A part from inside the line, across display breaks.
    Editor(pane)->SendScintilla(Sci::SCI_SETSELECTION, 10UL, Editor(pane)->SendScintilla(Sci::SCI_GETLENGTH) - 10);
    QTest::keyClick(Editor(pane), Qt::Key_C, Qt::ControlModifier);
    const QString inner = QString::fromUtf8(expected.toUtf8().mid(10, expected.toUtf8().size() - 20));
    QCOMPARE(Clipboard()->text(), AsOffered(inner));
  }

  // Edits at both ends of a long line and on either side of a display break
  // change the text there, and undo and redo take them back and forth.
  void edits_data() {
    QTest::addColumn<Place>("place");
    QTest::addColumn<QList<Stroke>>("strokes");
    QTest::addColumn<int>("removedBefore");  // characters before the caret
    QTest::addColumn<int>("removedAfter");
    QTest::addColumn<QString>("inserted");
    const QList<Stroke> paste{{Qt::Key_V, Qt::ControlModifier}};
    const std::pair<const char*, Place> places[] = {{"at the start", Place::Start},
                                                    {"at the end", Place::End},
                                                    {"before a break", Place::BeforeBreak},
                                                    {"after a break", Place::AfterBreak}};
    for (const auto& [where, place] : places) {
      const auto row = [&where](const char* what) { return QStringLiteral("%1 %2").arg(what, where).toUtf8(); };
      QTest::newRow(row("type").constData()) << place << QList<Stroke>{{Qt::Key_X}} << 0 << 0 << "x";
      QTest::newRow(row("Enter").constData()) << place << QList<Stroke>{{Qt::Key_Return}} << 0 << 0 << "\r\n";
      QTest::newRow(row("paste").constData()) << place << paste << 0 << 0 << "pasted";
      if (place != Place::Start) {
        QTest::newRow(row("Backspace").constData()) << place << QList<Stroke>{{Qt::Key_Backspace}} << 1 << 0 << "";
      }
      if (place != Place::End) {
        QTest::newRow(row("Delete").constData()) << place << QList<Stroke>{{Qt::Key_Delete}} << 0 << 1 << "";
      }
    }
    QTest::newRow("paste a long line after a break")
        << Place::AfterBreak << paste << 0 << 0 << Joined("long{n}", 3000, " ");
  }
  void edits() {
    QFETCH(Place, place);
    QFETCH(QList<Stroke>, strokes);
    QFETCH(int, removedBefore);
    QFETCH(int, removedAfter);
    QFETCH(QString, inserted);
    Generate(QStringLiteral("#{n}"), kItems, QStringLiteral(", "));
    const QString original = Joined(QStringLiteral("#{n}"), kItems, QStringLiteral(", "));
    TextPane* pane = Result();
    pane->setFocus();
    Clipboard()->setText(inserted);
    const long at = PutCaret(place);
    for (const Stroke& stroke : strokes) QTest::keyClick(Editor(pane), stroke.key, stroke.modifiers);

    const QString edited = QString(original).replace(at - removedBefore, removedBefore + removedAfter, inserted);
    QCOMPARE(PaneText(pane), edited);
    QVERIFY(LongestEditorLine(pane) <= kLongestAfterEdits);
    QTest::keyClick(Editor(pane), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(PaneText(pane), original);
    QTest::keyClick(Editor(pane), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(PaneText(pane), edited);
  }

  // Bare CRs and LFs arrive as CR LF: in the pane a bare LF would be taken
  // for a display break and left out of the text.
  void lineBreaksArriveAsCrLf_data() {
    QTest::addColumn<Arrival>("arrival");
    QTest::newRow("paste") << Arrival::Paste;
    QTest::newRow("middle click") << Arrival::MiddleClick;
    QTest::newRow("input method") << Arrival::InputMethod;
  }
  void lineBreaksArriveAsCrLf() {
    QFETCH(Arrival, arrival);
    Generate(QStringLiteral("#{n}"), kItems, QStringLiteral(", "));
    const QString original = Joined(QStringLiteral("#{n}"), kItems, QStringLiteral(", "));
    TextPane* pane = Result();
    pane->setFocus();
    const long at = PutCaret(Place::AfterBreak);
    const QString text = QStringLiteral("one\ntwo\rthree");
    switch (arrival) {
      case Arrival::Paste:
        Clipboard()->setText(text);
        QTest::keyClick(Editor(pane), Qt::Key_V, Qt::ControlModifier);
        break;
      case Arrival::MiddleClick: {
        if (!Clipboard()->supportsSelection()) QSKIP("no primary selection on this platform");
        Clipboard()->setText(text, QClipboard::Selection);
        PaneEditor* editor = Editor(pane);
        const long position = editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
        const QPoint point(static_cast<int>(editor->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, position)),
                           static_cast<int>(editor->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, position)) + 2);
        QTest::mouseClick(editor->viewport(), Qt::MiddleButton, Qt::NoModifier, point);
        break;
      }
      case Arrival::InputMethod: Commit(pane, text); break;
    }
    QCOMPARE(PaneText(pane), QString(original).insert(at, QStringLiteral("one\r\ntwo\r\nthree")));
  }

  // Deleting every character around a display break leaves an empty
  // result: nothing to save or to ask about.
  void deletingAroundABreakEmptiesThePane() {
    Generate(QStringLiteral("#{n}"), 200, QStringLiteral(", "));  // 1,090 bytes: one display break
    TextPane* pane = Result();
    pane->setFocus();
    QTest::keyClick(Editor(pane), Qt::Key_End, Qt::ControlModifier);
    for (qsizetype i = PaneText(pane).size(); i > 0; --i) QTest::keyClick(Editor(pane), Qt::Key_Backspace);
    QCOMPARE(PaneText(pane), QString());
    QCOMPARE(EditorLines(pane), 2L);  // the break itself stays
    QVERIFY(!dlg->HasUnsavedResult());
  }

  // Enter beside a display break replaces it: no empty line shows.
  void enterBesideABreakAddsNoEditorLine() {
    Generate(QStringLiteral("#{n}"), kItems, QStringLiteral(", "));
    Result()->setFocus();
    const long lines = EditorLines(Result());
    for (const Place place : {Place::BeforeBreak, Place::AfterBreak}) {
      PutCaret(place);
      QTest::keyClick(Editor(Result()), Qt::Key_Return);
      QCOMPARE(EditorLines(Result()), lines);
      QTest::keyClick(Editor(Result()), Qt::Key_Z, Qt::ControlModifier);
    }
  }

  // Display breaks never reach the text however a user moves it: a
  // selection across breaks (Ctrl+Home, Shift+Down twice) dropped further
  // down the result or into the template arrives without them.
  void droppedTextHoldsNoBreak_data() {
    QTest::addColumn<bool>("intoTemplate");
    QTest::newRow("within the result") << false;
    QTest::newRow("into the template") << true;
  }
  void droppedTextHoldsNoBreak() {
    QFETCH(bool, intoTemplate);
    const QString original = SelectFirstTwoDisplayLines();
    QTest::keyClick(Editor(Result()), Qt::Key_C, Qt::ControlModifier);
    const QString dragged = Clipboard()->text();
    QVERIFY(dragged.size() > static_cast<qsizetype>(kDisplayLine));
    QVERIFY(original.startsWith(dragged));

    TextPane* target = intoTemplate ? Template() : Result();
    const long position =
        intoTemplate ? 0 : Editor(target)->SendScintilla(Sci::SCI_POSITIONFROMLINE, 6UL);  // four lines further down
    const qsizetype at = intoTemplate ? 0 : static_cast<qsizetype>(position - 6);          // after six breaks
    const QString before = PaneText(target);
    Drop(Editor(target), Clipboard()->mimeData(), position);
    QCOMPARE(PaneText(target), QString(before).insert(at, dragged));
    QVERIFY(!PaneText(target).contains(u'\n'));
  }

  // The same through a real drag: the mouse pressed in the selection, moved
  // (the editor starts a QDrag) and released four lines down. The platform's
  // drag carries the text, the move removes it where it was, and one Ctrl+Z
  // takes the whole move back. Offscreen, Qt refuses every drag at once.
  void draggedSelectionMovesWithoutBreaks() {
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) QSKIP("no drag and drop offscreen");
    const QString original = SelectFirstTwoDisplayLines();
    PaneEditor* result = Editor(Result());
    const long selectionEnd = result->SendScintilla(Sci::SCI_GETSELECTIONEND);
    const qsizetype dragged = static_cast<qsizetype>(selectionEnd - 2);  // two breaks selected
    QVERIFY(dragged > static_cast<qsizetype>(kDisplayLine));
    const long target = result->SendScintilla(Sci::SCI_POSITIONFROMLINE, 6UL);
    const qsizetype at = static_cast<qsizetype>(target - 6);  // after six breaks

    QWidget* viewport = result->viewport();
    const QPoint from = PointOf(result, 3);
    const QPoint to = PointOf(result, target);
    bool dropped = false;
    // Runs inside the drag's own event loop, once the drag has started.
    QTimer::singleShot(100, this, [&] {
      QTest::mouseMove(viewport, to);
      QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
      dropped = true;
    });
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, from + QPoint(3 * QApplication::startDragDistance(), 0));
    QTRY_VERIFY(dropped);

    const QString moved = QString(original).remove(0, dragged).insert(at - dragged, original.left(dragged));
    QCOMPARE(PaneText(Result()), moved);
    QVERIFY(!PaneText(Result()).contains(u'\n'));
    QVERIFY(LongestEditorLine(Result()) <= kLongestAfterEdits);
    QTest::keyClick(result, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(PaneText(Result()), original);
  }

  // A selection of a display break alone (End, Shift+Right) holds no text:
  // copying it keeps what another program put on the clipboard, and
  // cutting it changes nothing.
  void aBreakAloneCopiesNothing() {
    Generate(QStringLiteral("#{n}"), kItems, QStringLiteral(", "));
    const QString original = PaneText(Result());
    Clipboard()->setText(QStringLiteral("from another program"));
    Result()->setFocus();
    QTest::keyClick(Editor(Result()), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(Editor(Result()), Qt::Key_End);
    QTest::keyClick(Editor(Result()), Qt::Key_Right, Qt::ShiftModifier);
    QVERIFY(Editor(Result())->SendScintilla(Sci::SCI_GETSELECTIONEMPTY) == 0);
    QTest::keyClick(Editor(Result()), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(Clipboard()->text(), QStringLiteral("from another program"));
    QTest::keyClick(Editor(Result()), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(Clipboard()->text(), QStringLiteral("from another program"));
    QCOMPARE(PaneText(Result()), original);
  }

  // With a separator without spaces, breaks fall between words, so that a
  // double click beside one selects a whole word of the text.
  void breaksFallBetweenWords_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("separator");
    QTest::newRow("#{n} joined by a comma") << "#{n}"
                                            << ",";
    QTest::newRow("No.{n} joined by a semicolon") << "No.{n}"
                                                  << ";";
    QTest::newRow("digits joined by a bar") << "{n}"
                                            << "|";
  }
  void breaksFallBetweenWords() {
    QFETCH(QString, templ);
    QFETCH(QString, separator);
    Generate(templ, kItems, separator);
    const QString text = Joined(templ, kItems, separator);
    QCOMPARE(PaneText(Result()), text);
    PaneEditor* editor = Editor(Result());
    const long lines = EditorLines(Result());
    QVERIFY(lines > 50);
    for (const unsigned long line :
         {1UL, 2UL, static_cast<unsigned long>(lines / 2), static_cast<unsigned long>(lines - 1)}) {
      const long start = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
      const qsizetype at = static_cast<qsizetype>(start) - static_cast<qsizetype>(line);  // one break per line
      QVERIFY2(!(IsWordCharacter(text[at - 1]) && IsWordCharacter(text[at])), qPrintable(text.mid(at - 8, 16)));
    }
    editor->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, 0UL);
    const long start = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, 1UL);
    const QPoint point = PointOf(editor, start) + QPoint(2, 0);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseRelease(editor->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    const QString word = QString::fromUtf8(editor->Document().SelectedUtf8());
    const auto at = static_cast<qsizetype>(start - 1);
    QVERIFY(!word.isEmpty());
    QCOMPARE(text.mid(at, word.size()), word);
    QVERIFY(!IsWordCharacter(text[at - 1]) || !IsWordCharacter(word[0]));
    QVERIFY(!IsWordCharacter(text[at + word.size()]) || !IsWordCharacter(word.back()));
  }

  // Deleting the text of a display line (Home, Shift+End, Delete) removes
  // its break too: no empty line stays on screen; undo brings both back.
  void deletingADisplayLineLeavesNoEmptyLine() {
    Generate(QStringLiteral("#{n}"), kItems, QStringLiteral(", "));
    const QString original = PaneText(Result());
    PaneEditor* editor = Editor(Result());
    Result()->setFocus();
    const long lines = EditorLines(Result());
    const long start = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, 2UL);
    const long end = editor->SendScintilla(Sci::SCI_GETLINEENDPOSITION, 2UL);
    editor->SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(start + 3));
    QTest::keyClick(editor, Qt::Key_Home);
    QTest::keyClick(editor, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(PaneText(Result()), QString(original).remove(static_cast<qsizetype>(start - 2), end - start));
    QCOMPARE(EditorLines(Result()), lines - 1);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(PaneText(Result()), original);
    QCOMPARE(EditorLines(Result()), lines);
  }

  // A template of one line of 1 MB, pasted into the template pane (which
  // wraps), generates what the same text generates.
  void longTemplateLine() {
    const QString line = Joined(QStringLiteral("No.{n}"), 110000, QStringLiteral(", ")) + QStringLiteral(" {n}");
    QVERIFY(line.size() > 1000000);
    Clipboard()->setText(line);
    Template()->setFocus();
    QTest::keyClick(Editor(Template()), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(PaneText(Template()), line);
    QVERIFY(LongestEditorLine(Template()) <= static_cast<long>(kLongestDisplayLine));
    Type(Edit("IDC_VARIABLE"), QStringLiteral("{n}"));
    Type(Edit("IDC_START"), QStringLiteral("1"));
    Type(Edit("IDC_END"), QStringLiteral("3"));
    WindowFixture::Generate();
    QCOMPARE(PaneText(Result()), Joined(line, 3, QStringLiteral("\r\n")));
  }
};

QTEST_MAIN(LongLineTest)
#include "long_line_test.moc"
