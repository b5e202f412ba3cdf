// What assistive technology reads and edits through a text pane's accessible
// interface: offsets in UTF-16 units across line breaks and characters
// beyond the Basic Multilingual Plane, text units at an offset, the caret and
// the selection, and edits; the line index the interface relies on exists
// only while assistive technology is active.
#include <QAccessible>
#include <QLineEdit>
#include <QtTest>

#include "tests/ui/window_test_support.h"
#include "ui/display_breaks.h"
#include "ui/text_pane.h"

using namespace plenwick::ui;
using namespace plenwick::ui::testing;

namespace {

using Sci = QsciScintillaBase;

// "ab" CR LF, a character beyond the BMP (two units), "cd 字" CR LF, "x".
const QString kText = QStringLiteral("ab\r\n\U0001F600cd \u5B57\r\nx");

}  // namespace

Q_DECLARE_METATYPE(QAccessible::TextBoundaryType)

class PaneAccessibleTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TextPane> m_pane;

  PaneEditor* PaneEditorOf() { return Editor(m_pane.get()); }

  QAccessibleTextInterface* Text() { return QAccessible::queryAccessibleInterface(PaneEditorOf())->textInterface(); }
  QAccessibleEditableTextInterface* Editable() {
    return QAccessible::queryAccessibleInterface(PaneEditorOf())->editableTextInterface();
  }
  QString PaneText() { return QString::fromStdU16String(m_pane->Text()); }

  // The pane's words at, before and after `offset` are `expected`'s at
  // `offset - from`.
  void VerifyWordsAt(QAccessibleTextInterface& expected, int offset, int from) {
    const auto shifted = [from](int value) { return value < 0 ? value : value + from; };
    using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*, int*) const;
    for (const Query query : {static_cast<Query>(&QAccessibleTextInterface::textAtOffset),
                              static_cast<Query>(&QAccessibleTextInterface::textBeforeOffset),
                              static_cast<Query>(&QAccessibleTextInterface::textAfterOffset)}) {
      int start = -2;
      int end = -2;
      int wantedStart = -2;
      int wantedEnd = -2;
      const QString word = (Text()->*query)(offset, QAccessible::WordBoundary, &start, &end);
      const QString wanted = (expected.*query)(offset - from, QAccessible::WordBoundary, &wantedStart, &wantedEnd);
      const QString where = QStringLiteral("offset %1: \"%2\" [%3, %4), wanted \"%5\" [%6, %7)")
                                .arg(offset)
                                .arg(word)
                                .arg(start)
                                .arg(end)
                                .arg(wanted)
                                .arg(shifted(wantedStart))
                                .arg(shifted(wantedEnd));
      // Where there is no such word the line edit's offsets are not
      // always -1 (Qt answers [-1, 0) before the first word).
      const bool same =
          word == wanted && (wanted.isEmpty() || (start == shifted(wantedStart) && end == shifted(wantedEnd)));
      QVERIFY2(same, qPrintable(where));
    }
  }
  long IndexKinds() { return PaneEditorOf()->SendScintilla(Sci::SCI_GETLINECHARACTERINDEX); }

 private slots:
  // Assistive technology becomes active after the pane exists, as when a
  // screen reader starts while the window is open.
  void init() {
    m_pane = std::make_unique<TextPane>(TextPane::Wrap::None);
    QVERIFY(ShowActive(m_pane.get()));
    QVERIFY(m_pane->SetText(kText.toStdU16String()));
    QAccessible::setActive(true);
  }
  void cleanup() {
    m_pane.reset();
    QAccessible::setActive(false);
  }

  void describesAnEditableMultiLineText() {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(PaneEditorOf());
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().multiLine);
    QVERIFY(accessible->state().editable);
    QVERIFY(accessible->textInterface());
    QVERIFY(accessible->editableTextInterface());
  }

  // A screen reader meets the pane once: the editor is the text, under the
  // pane's name, and takes the focus; the pane around it is a container
  // without a name or focus of its own.
  void thePaneIsAnnouncedOnceByItsEditor() {
    m_pane->setAccessibleName(QStringLiteral("结果"));
    m_pane->setFocus();
    QTRY_VERIFY(m_pane->hasFocus());
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(PaneEditorOf());
    QCOMPARE(editor->text(QAccessible::Name), QStringLiteral("结果"));
    QVERIFY(editor->state().focused);
    QAccessibleInterface* holder = QAccessible::queryAccessibleInterface(m_pane.get());
    QCOMPARE(holder->role(), QAccessible::Client);
    QCOMPARE(holder->text(QAccessible::Name), QString());
    QVERIFY(!holder->state().focusable);
    QVERIFY(!holder->state().focused);
    QCOMPARE(holder->childCount(), 1);
    QCOMPARE(holder->child(0), editor);
    QCOMPARE(editor->parent(), holder);
  }

  void readsTextByUtf16Offsets_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("whole") << 0 << kText.size() << kText;
    QTest::newRow("line break") << 2 << 4 << QStringLiteral("\r\n");
    QTest::newRow("pair") << 4 << 6 << QStringLiteral("\U0001F600");
    QTest::newRow("after the pair") << 6 << 8 << QStringLiteral("cd");
    QTest::newRow("CJK to end") << 9 << 13 << QStringLiteral("\u5B57\r\nx");
    QTest::newRow("past the end, clamped") << 11 << 99 << QStringLiteral("\nx");
    QTest::newRow("inside the pair: from its start") << 5 << 7 << QStringLiteral("\U0001F600c");
  }
  void readsTextByUtf16Offsets() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);
    QCOMPARE(Text()->characterCount(), kText.size());
    QCOMPARE(Text()->text(start, end), expected);
  }

  // Words as the one-line fields find them: a blank followed by an
  // ideograph is one run of what is not a word, as Qt's word boundaries
  // have it; a line break is a unit of its own.
  void findsTextUnits_data() {
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("at");
    QTest::addColumn<int>("atStart");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("character: the pair whole") << QAccessible::CharBoundary << 4 << QStringLiteral("\U0001F600") << 4
                                               << QStringLiteral("\n") << QStringLiteral("c");
    QTest::newRow("line: the middle one") << QAccessible::LineBoundary << 7 << QStringLiteral("\U0001F600cd \u5B57\r\n")
                                          << 4 << QStringLiteral("ab\r\n") << QStringLiteral("x");
    QTest::newRow("line: the last, without a break") << QAccessible::LineBoundary << 12 << QStringLiteral("x") << 12
                                                     << QStringLiteral("\U0001F600cd \u5B57\r\n") << QString();
    QTest::newRow("word") << QAccessible::WordBoundary << 0 << QStringLiteral("ab") << 0 << QString()
                          << QStringLiteral("\r\n");
    QTest::newRow("word inside a word") << QAccessible::WordBoundary << 7 << QStringLiteral("cd") << 6
                                        << QStringLiteral("\U0001F600") << QStringLiteral(" \u5B57");
    QTest::newRow("word at the end: the last one")
        << QAccessible::WordBoundary << 13 << QStringLiteral("x") << 12 << QStringLiteral("\r\n") << QString();
    QTest::newRow("no boundary: everything") << QAccessible::NoBoundary << 5 << kText << 0 << QString() << QString();
  }
  void findsTextUnits() {
    QFETCH(QAccessible::TextBoundaryType, boundary);
    QFETCH(int, offset);
    QFETCH(QString, at);
    QFETCH(int, atStart);
    QFETCH(QString, before);
    QFETCH(QString, after);
    int start = -2;
    int end = -2;
    QCOMPARE(Text()->textAtOffset(offset, boundary, &start, &end), at);
    QCOMPARE(start, atStart);
    QCOMPARE(end, atStart + at.size());
    QCOMPARE(Text()->textBeforeOffset(offset, boundary, &start, &end), before);
    if (!before.isEmpty()) QCOMPARE(end, atStart);
    QCOMPARE(Text()->textAfterOffset(offset, boundary, &start, &end), after);
    if (!after.isEmpty()) QCOMPARE(start, atStart + at.size());
  }

  // Words are those of the one-line fields, offset by offset: at, before
  // and after each offset of a line, the pane answers what a line edit
  // holding the same text answers; on a line of 200,000 items, in the
  // middle of its text and at its ends.
  void wordsAgreeWithTheOneLineFields_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("words and blanks") << QStringLiteral("hello world foo");
    QTest::newRow("items") << QStringLiteral("No.1, No.2,No.3 ;x");
    QTest::newRow("runs of blanks and tabs") << QStringLiteral("a  b\t\tc");
    QTest::newRow("Chinese") << QStringLiteral("ok 字母 数字，第一项。ok");
    QTest::newRow("beyond the BMP") << QStringLiteral("x\U0001F600y z\U0001F600w");
    QTest::newRow("digits and dots") << QStringLiteral("3.14 1,000 a1b2");
  }
  void wordsAgreeWithTheOneLineFields() {
    QFETCH(QString, line);
    QLineEdit field(line);
    QAccessibleTextInterface* expected = QAccessible::queryAccessibleInterface(&field)->textInterface();
    QVERIFY(m_pane->SetText(line.toStdU16String()));
    // Each line starts and ends with a word in Latin letters: a line
    // edit's textAtOffset() never returns at the end of its text, nor inside
    // blanks, punctuation or ideographs that end or start it.
    for (int offset = 0; offset < line.size(); ++offset) VerifyWordsAt(*expected, offset, 0);
  }
  // Where the line edit never answers, the pane does.
  void wordsAtTheEndOfTheText() {
    QVERIFY(m_pane->SetText(u"ab  "));
    int start = -1;
    int end = -1;
    QCOMPARE(Text()->textAtOffset(3, QAccessible::WordBoundary, &start, &end), QStringLiteral("  "));
    QCOMPARE(start, 2);
    QCOMPARE(end, 4);
    QCOMPARE(Text()->textAtOffset(4, QAccessible::WordBoundary, &start, &end), QStringLiteral("  "));
    QCOMPARE(Text()->textAfterOffset(3, QAccessible::WordBoundary, &start, &end), QString());
    QCOMPARE(start, -1);
    QCOMPARE(Text()->textBeforeOffset(3, QAccessible::WordBoundary, &start, &end), QStringLiteral("ab"));
  }
  void wordsAgreeOnALongLine() {
    QStringList items;
    for (int n = 1; n <= 200000; ++n) items << QStringLiteral("No.%1").arg(n);
    const QString line = items.join(QStringLiteral(", "));
    QVERIFY(m_pane->SetText(line.toStdU16String()));
    QCOMPARE(Text()->characterCount(), line.size());
    // A line edit holds a piece of the line around the offsets compared.
    for (const int offset : {2, 9, 1044445, 1044447, 1044452, static_cast<int>(line.size()) - 3}) {
      const int from = std::max(0, offset - 100);
      QLineEdit field(line.mid(from, 200));
      QAccessibleTextInterface* expected = QAccessible::queryAccessibleInterface(&field)->textInterface();
      VerifyWordsAt(*expected, offset, from);
    }
    int start = -1;
    int end = -1;
    QCOMPARE(Text()->textAtOffset(1, QAccessible::WordBoundary, &start, &end), QStringLiteral("No"));
    QCOMPARE(start, 0);
    QCOMPARE(end, 2);
  }

  // A line is the line as shown: on a line of 200,000 items, the piece
  // between display breaks, which the next and previous lines tile; the
  // paragraph is the whole line.
  void linesAreDisplayLines() {
    QStringList items;
    for (int n = 1; n <= 200000; ++n) items << QStringLiteral("No.%1").arg(n);
    const QString line = items.join(QStringLiteral(", "));
    QVERIFY(m_pane->SetText(line.toStdU16String()));
    for (const int offset : {0, 5000, static_cast<int>(line.size()) / 2, static_cast<int>(line.size()) - 1}) {
      int start = -1;
      int end = -1;
      const QString shown = Text()->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
      QVERIFY2(start <= offset && offset < end,
               qPrintable(QStringLiteral("%1 in [%2, %3)").arg(offset).arg(start).arg(end)));
      QVERIFY(end - start <= static_cast<int>(2 * kDisplayLine));
      QCOMPARE(shown, line.mid(start, end - start));
      int nextStart = -1;
      int nextEnd = -1;
      const QString next = Text()->textAfterOffset(offset, QAccessible::LineBoundary, &nextStart, &nextEnd);
      if (end == line.size()) {
        QVERIFY(next.isEmpty());
      } else {
        QCOMPARE(nextStart, end);
        QCOMPARE(next, line.mid(nextStart, nextEnd - nextStart));
      }
      int beforeStart = -1;
      int beforeEnd = -1;
      Text()->textBeforeOffset(offset, QAccessible::LineBoundary, &beforeStart, &beforeEnd);
      QCOMPARE(beforeEnd, start == 0 ? -1 : start);
    }
    int start = -1;
    int end = -1;
    QCOMPARE(Text()->textAtOffset(7, QAccessible::ParagraphBoundary, &start, &end).size(), line.size());
  }

  // A wrapped line reads row by row, the rows tiling it; the last row takes
  // the line break.
  void wrappedLinesReadByRows() {
    TextPane pane(TextPane::Wrap::Word);
    pane.resize(120, 200);
    QVERIFY(ShowActive(&pane));
    const QString first = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa");
    QVERIFY(pane.SetText((first + QStringLiteral("\r\nx")).toStdU16String()));
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(Editor(&pane))->textInterface();
    QStringList rows;
    int start = 0;
    int end = -1;
    QString row = text->textAtOffset(0, QAccessible::LineBoundary, &start, &end);
    QCOMPARE(start, 0);
    while (end > 0 && end <= first.size() + 2) {
      rows << row;
      row = text->textAfterOffset(start, QAccessible::LineBoundary, &start, &end);
    }
    QVERIFY2(rows.size() > 2, qPrintable(rows.join(u'|')));
    QCOMPARE(rows.join(QString()), first + QStringLiteral("\r\n"));
    QVERIFY(rows.last().endsWith(QStringLiteral("\r\n")));
    QCOMPARE(row, QStringLiteral("x"));
    // The row around an offset in the middle of the second row.
    int secondStart = -1;
    int secondEnd = -1;
    QCOMPARE(
        text->textAtOffset(static_cast<int>(rows[0].size()) + 1, QAccessible::LineBoundary, &secondStart, &secondEnd),
        rows[1]);
    QCOMPARE(secondStart, static_cast<int>(rows[0].size()));
  }

  void movesTheCaretAndTheSelection() {
    Text()->setCursorPosition(6);
    QCOMPARE(Text()->cursorPosition(), 6);
    QCOMPARE(PaneEditorOf()->SendScintilla(Sci::SCI_GETCURRENTPOS), 8L);  // "ab\r\n" and the pair's 4 bytes
    QCOMPARE(Text()->selectionCount(), 0);
    Text()->setSelection(0, 4, 8);
    QCOMPARE(Text()->selectionCount(), 1);
    int start = 0;
    int end = 0;
    Text()->selection(0, &start, &end);
    QCOMPARE(start, 4);
    QCOMPARE(end, 8);
    QCOMPARE(QString::fromUtf8(PaneEditorOf()->Document().SelectedUtf8()), QStringLiteral("\U0001F600cd"));
    Text()->removeSelection(0);
    QCOMPARE(Text()->selectionCount(), 0);
  }

  void editsLandWhereAsked_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("insert after the pair")
        << 6 << 6 << QStringLiteral("Z") << QStringLiteral("ab\r\n\U0001F600Zcd \u5B57\r\nx");
    QTest::newRow("insert a line break: as CR LF")
        << 1 << 1 << QStringLiteral("\n") << QStringLiteral("a\r\nb\r\n\U0001F600cd \u5B57\r\nx");
    QTest::newRow("delete the pair") << 4 << 6 << QString() << QStringLiteral("ab\r\ncd \u5B57\r\nx");
    QTest::newRow("replace across a line break") << 1 << 6 << QStringLiteral("-") << QStringLiteral("a-cd \u5B57\r\nx");
  }
  void editsLandWhereAsked() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Editable()->replaceText(start, end, text);
    QCOMPARE(PaneText(), expected);
    QCOMPARE(Text()->characterCount(), expected.size());
  }

  void readOnlyPaneRefusesEdits() {
    PaneEditorOf()->SendScintilla(Sci::SCI_SETREADONLY, 1UL);
    Editable()->insertText(0, QStringLiteral("Z"));
    Editable()->deleteText(0, 2);
    QCOMPARE(PaneText(), kText);
    QVERIFY(QAccessible::queryAccessibleInterface(PaneEditorOf())->state().readOnly);
  }

  void keepsTheIndexOnlyWhileActive() {
    QCOMPARE(IndexKinds(), long{Sci::SC_LINECHARACTERINDEX_UTF16});
    QAccessible::setActive(false);
    QCOMPARE(IndexKinds(), long{Sci::SC_LINECHARACTERINDEX_NONE});
    TextPane fresh(TextPane::Wrap::Word);
    QCOMPARE(Editor(&fresh)->SendScintilla(Sci::SCI_GETLINECHARACTERINDEX), long{Sci::SC_LINECHARACTERINDEX_NONE});
    QAccessible::setActive(true);
    QCOMPARE(IndexKinds(), long{Sci::SC_LINECHARACTERINDEX_UTF16});
    QCOMPARE(Editor(&fresh)->SendScintilla(Sci::SCI_GETLINECHARACTERINDEX), long{Sci::SC_LINECHARACTERINDEX_UTF16});
    // A replacement rebuilds it.
    QVERIFY(m_pane->SetText(u"x\r\ny"));
    QCOMPARE(IndexKinds(), long{Sci::SC_LINECHARACTERINDEX_UTF16});
    QCOMPARE(Text()->text(0, 4), QStringLiteral("x\r\ny"));
  }

  void readsTheEndOfALargeText() {
    constexpr int kLines = 200000;
    QString text;
    for (int n = 1; n <= kLines; ++n) text += QStringLiteral("No.%1\r\n").arg(n);
    text += QStringLiteral("\u5B57\U0001F600end");
    QVERIFY(m_pane->SetText(text.toStdU16String()));
    const int count = Text()->characterCount();
    QCOMPARE(count, text.size());
    int start = 0;
    int end = 0;
    QCOMPARE(Text()->textAtOffset(count - 1, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("\u5B57\U0001F600end"));
    QCOMPARE(start, count - 6);
    QCOMPARE(Text()->textBeforeOffset(count - 1, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("No.%1\r\n").arg(kLines));
    Text()->setCursorPosition(count);
    QCOMPARE(Text()->cursorPosition(), count);
  }

  // A line longer than the pane's display lines reads as the text, display
  // breaks left out: the same text, count and offsets as Save and Copy see,
  // one paragraph, and change events at the text's offsets.
  void aLongLineReadsAsTheText() {
    QString line;
    for (int n = 1; n <= 20000; ++n) line += QStringLiteral("#%1%2").arg(n).arg(n % 97 == 0 ? u"\U0001F600, " : u", ");
    const QString text = line + QStringLiteral("\r\nend");
    QVERIFY(m_pane->SetText(text.toStdU16String()));
    PaneEditor* editor = PaneEditorOf();
    const long lines = editor->SendScintilla(Sci::SCI_GETLINECOUNT);
    QVERIFY(lines > 100);  // shown in pieces
    QCOMPARE(Text()->characterCount(), text.size());
    QCOMPARE(Text()->text(0, static_cast<int>(text.size())), QString::fromStdU16String(m_pane->Text()));
    QCOMPARE(Text()->text(0, static_cast<int>(text.size())), text);
    // Around the display breaks: each offset is the text's, there and back.
    for (const unsigned long piece :
         {1UL, 2UL, static_cast<unsigned long>(lines / 2), static_cast<unsigned long>(lines - 2)}) {
      const long start = editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, piece);
      const auto offset = static_cast<int>(QString::fromStdU16String(editor->Document().Utf16(0, start)).size());
      for (const int at : {offset - 1, offset, offset + 1}) {
        QCOMPARE(Text()->text(at - 3, at + 3), text.mid(at - 3, 6));
        int unitStart = 0;
        int unitEnd = 0;
        QCOMPARE(Text()->textAtOffset(at, QAccessible::CharBoundary, &unitStart, &unitEnd), text.mid(at, 1));
        QCOMPARE(unitStart, at);
        QCOMPARE(Text()->textBeforeOffset(at, QAccessible::CharBoundary, &unitStart, &unitEnd), text.mid(at - 1, 1));
        QCOMPARE(unitStart, at - 1);
        QCOMPARE(Text()->textAfterOffset(at, QAccessible::CharBoundary, &unitStart, &unitEnd), text.mid(at + 1, 1));
        QCOMPARE(unitStart, at + 1);
        Text()->setCursorPosition(at);
        QCOMPARE(Text()->cursorPosition(), at);
      }
    }
    int start = 0;
    int end = 0;
    QCOMPARE(Text()->textAtOffset(5000, QAccessible::ParagraphBoundary, &start, &end), line + QStringLiteral("\r\n"));
    QCOMPARE(start, 0);
    QCOMPARE(end, line.size() + 2);
    QCOMPARE(Text()->textAtOffset(static_cast<int>(text.size()) - 1, QAccessible::ParagraphBoundary, &start, &end),
             QStringLiteral("end"));
    QCOMPARE(start, line.size() + 2);

    // After a key typed inside the line and one at the end, the offsets
    // still count the text (change events are checked over AT-SPI).
    Text()->setCursorPosition(static_cast<int>(line.size()) - 2);
    QTest::keyClicks(editor, "Z");
    QCOMPARE(Text()->cursorPosition(), static_cast<int>(line.size()) - 1);
    Text()->setCursorPosition(static_cast<int>(text.size()) + 1);
    QTest::keyClicks(editor, "Y");
    QCOMPARE(Text()->text(static_cast<int>(line.size()) - 3, static_cast<int>(line.size()) + 1),
             QStringLiteral("0Z, "));
    QCOMPARE(Text()->characterCount(), text.size() + 2);
    QCOMPARE(Text()->text(0, Text()->characterCount()), QString::fromStdU16String(m_pane->Text()));
  }
};

QTEST_MAIN(PaneAccessibleTest)
#include "pane_accessible_test.moc"
