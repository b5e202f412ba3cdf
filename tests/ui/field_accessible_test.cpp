// What assistive technology reads and edits through a field of the dialog
// (DialogEdit): words at every offset, the end included, where Qt's own line
// edit interface never returns; one run of attributes over the text; the
// field's one line; characters beyond the BMP whole; edits.
#include <QAccessible>
#include <QtTest>

#include <memory>

#include "tests/ui/window_test_support.h"
#include "ui/dialog_edit.h"
#include "ui/field_accessible.h"
#include "ui/text_pane.h"

using namespace plenwick::ui;
using namespace plenwick::ui::testing;

class FieldAccessibleTest : public QObject {
  Q_OBJECT

  std::unique_ptr<DialogEdit> m_field;

  QAccessibleInterface* Accessible() { return QAccessible::queryAccessibleInterface(m_field.get()); }
  QAccessibleTextInterface* Text() { return Accessible()->textInterface(); }

  // The unit of `boundary` at, before and after `offset`, as "text [start,
  // end)" each.
  QStringList UnitsAt(QAccessibleTextInterface& text, int offset, QAccessible::TextBoundaryType boundary) {
    using Query = QString (QAccessibleTextInterface::*)(int, QAccessible::TextBoundaryType, int*, int*) const;
    QStringList units;
    for (const Query query : {static_cast<Query>(&QAccessibleTextInterface::textAtOffset),
                              static_cast<Query>(&QAccessibleTextInterface::textBeforeOffset),
                              static_cast<Query>(&QAccessibleTextInterface::textAfterOffset)}) {
      int start = -2;
      int end = -2;
      const QString unit = (text.*query)(offset, boundary, &start, &end);
      units << (unit.isEmpty() ? QStringLiteral("none") : QStringLiteral("%1 [%2, %3)").arg(unit).arg(start).arg(end));
    }
    return units;
  }

 private slots:
  void init() {
    m_field = std::make_unique<DialogEdit>();
    m_field->setAccessibleName(QStringLiteral("终值"));
    QVERIFY(ShowActive(m_field.get()));
    QAccessible::setActive(true);
  }
  void cleanup() {
    m_field.reset();
    QAccessible::setActive(false);
  }

  void describesAnEditableField() {
    m_field->setText(QStringLiteral("200000"));
    QAccessibleInterface* accessible = Accessible();
    QVERIFY(dynamic_cast<FieldAccessible*>(accessible));
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("终值"));
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("200000"));
    QVERIFY(accessible->state().editable);
    QVERIFY(!accessible->state().multiLine);
    QVERIFY(accessible->editableTextInterface());
  }

  // Words at, before and after every offset, the end included, are the
  // result pane's for the same line, which agree with Qt's line edit
  // wherever that returns.
  void wordsAreThePanes_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("digits") << QStringLiteral("200000");
    QTest::newRow("words and blanks") << QStringLiteral("hello world foo");
    QTest::newRow("items") << QStringLiteral("No.1, No.2,No.3 ;x");
    QTest::newRow("ends in punctuation") << QStringLiteral("{n}");
    QTest::newRow("Chinese") << QStringLiteral("ok 字母 数字，第一项。ok");
    QTest::newRow("beyond the BMP") << QStringLiteral("x\U0001F600y z\U0001F600w");
    QTest::newRow("one letter") << QStringLiteral("a");
  }
  void wordsAreThePanes() {
    QFETCH(QString, line);
    m_field->setText(line);
    TextPane pane(TextPane::Wrap::None);
    QVERIFY(pane.SetText(line.toStdU16String()));
    QAccessibleTextInterface* expected = QAccessible::queryAccessibleInterface(Editor(&pane))->textInterface();
    for (int offset = 0; offset <= line.size(); ++offset) {
      QCOMPARE(UnitsAt(*Text(), offset, QAccessible::WordBoundary),
               UnitsAt(*expected, offset, QAccessible::WordBoundary));
    }
  }

  // The other units of a one-line field, at its start, inside it and at its
  // end (-1 is the end too).
  void units_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<QAccessible::TextBoundaryType>("boundary");
    QTest::addColumn<QStringList>("units");  // at, before, after
    const QStringList wholeLine{QStringLiteral("a\U0001F600b [0, 4)"), QStringLiteral("none"), QStringLiteral("none")};
    QTest::newRow("line at the start") << 0 << QAccessible::LineBoundary << wholeLine;
    QTest::newRow("line at the end") << 4 << QAccessible::LineBoundary << wholeLine;
    QTest::newRow("line at -1") << -1 << QAccessible::LineBoundary << wholeLine;
    QTest::newRow("sentence") << 2 << QAccessible::SentenceBoundary << wholeLine;
    QTest::newRow("paragraph") << 3 << QAccessible::ParagraphBoundary << wholeLine;
    QTest::newRow("character at the start")
        << 0 << QAccessible::CharBoundary
        << QStringList{QStringLiteral("a [0, 1)"), QStringLiteral("none"), QStringLiteral("\U0001F600 [1, 3)")};
    QTest::newRow("character beyond the BMP, at its second unit")
        << 2 << QAccessible::CharBoundary
        << QStringList{QStringLiteral("\U0001F600 [1, 3)"), QStringLiteral("a [0, 1)"), QStringLiteral("b [3, 4)")};
    QTest::newRow("character at the end")
        << 4 << QAccessible::CharBoundary
        << QStringList{QStringLiteral("none"), QStringLiteral("b [3, 4)"), QStringLiteral("none")};
  }
  void units() {
    QFETCH(int, offset);
    QFETCH(QAccessible::TextBoundaryType, boundary);
    QFETCH(QStringList, units);
    m_field->setText(QStringLiteral("a\U0001F600b"));
    QCOMPARE(UnitsAt(*Text(), offset, boundary), units);
  }

  // One plain style: the run of attributes at any offset is the whole text,
  // which a screen reader speaks run by run.
  void attributesRunOverTheText() {
    m_field->setText(QStringLiteral("200000"));
    for (int offset = 0; offset <= 6; ++offset) {
      int start = -2;
      int end = -2;
      QCOMPARE(Text()->attributes(offset, &start, &end), QString());
      QCOMPARE(start, 0);
      QCOMPARE(end, 6);
    }
  }

  void caretSelectionAndEdits() {
    m_field->setText(QStringLiteral("12345"));
    Text()->setCursorPosition(2);
    QCOMPARE(m_field->cursorPosition(), 2);
    QCOMPARE(Text()->cursorPosition(), 2);
    Text()->setSelection(0, 1, 4);
    QCOMPARE(m_field->selectedText(), QStringLiteral("234"));
    int start = -1;
    int end = -1;
    QCOMPARE(Text()->selectionCount(), 1);
    Text()->selection(0, &start, &end);
    QCOMPARE(start, 1);
    QCOMPARE(end, 4);
    Text()->removeSelection(0);
    QCOMPARE(Text()->selectionCount(), 0);
    QAccessibleEditableTextInterface* editable = Accessible()->editableTextInterface();
    editable->replaceText(1, 4, QStringLiteral("x"));
    QCOMPARE(m_field->text(), QStringLiteral("1x5"));
    editable->insertText(3, QStringLiteral("67"));
    QCOMPARE(m_field->text(), QStringLiteral("1x567"));
    editable->deleteText(0, 2);
    QCOMPARE(m_field->text(), QStringLiteral("567"));
    Accessible()->setText(QAccessible::Value, QStringLiteral("9"));
    QCOMPARE(m_field->text(), QStringLiteral("9"));
    QCOMPARE(Text()->characterCount(), 1);
  }

  // A character's box is where the field shows it: the point at its middle
  // is its offset.
  void characterBoxes() {
    m_field->resize(300, m_field->height());
    m_field->setText(QStringLiteral("No.{n} 200000"));
    for (int offset = 0; offset < m_field->text().size(); ++offset) {
      const QRect box = Text()->characterRect(offset);
      QVERIFY2(box.width() > 0, qPrintable(QString::number(offset)));
      QCOMPARE(Text()->offsetAtPoint(box.topLeft() + QPoint(box.width() / 4, box.height() / 2)), offset);
    }
  }
};

QTEST_MAIN(FieldAccessibleTest)
#include "field_accessible_test.moc"
