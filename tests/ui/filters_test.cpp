// The range-field filters and the kind, padding, letter-case and separator
// switches, driven on the real window under the offscreen platform.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QtTest>

#include <functional>
#include <memory>

#include "tests/ui/scripted_window_services.h"
#include "tests/ui/window_test_support.h"
#include "ui/dialog_edit.h"
#include "ui/main_window.h"
#include "ui/text_pane.h"

using namespace plenwick::ui;
using namespace plenwick::ui::testing;
using plenwick::LetterCase;

namespace {

// What the range fields take in a row: the digits they start with, or
// letters in the case the list is switched to.
enum class Range { Digits, Capitals, SmallLetters };

const QString kRangePrompt = QStringLiteral("请输入一个 0 至 50 之间的整数。");

// Scripted prompts, each with what the start field showed when it came up.
class RecordingServices final : public WindowServices {
 public:
  void ShowMessage(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon) override {
    startAtPrompt << (startText ? startText() : QString());
    scripted.ShowMessage(owner, text, caption, icon);
  }
  bool AskYesNo(QWidget* owner, const QString& text, const QString& caption) override {
    return scripted.AskYesNo(owner, text, caption);
  }
  std::optional<QString> AskSaveFileName(QWidget* owner, const QString& initialName, const QString& defaultSuffix,
                                         const QStringList& filters) override {
    return scripted.AskSaveFileName(owner, initialName, defaultSuffix, filters);
  }
  void Clear() {
    scripted.prompts.clear();
    startAtPrompt.clear();
  }

  ScriptedWindowServices scripted;
  std::function<QString()> startText;
  QStringList startAtPrompt;
};

}  // namespace

class FiltersTest : public QObject, protected WindowFixture<RecordingServices> {
  Q_OBJECT

 private:
  DialogEdit* Start() { return Edit("IDC_START"); }
  DialogEdit* End() { return Edit("IDC_END"); }
  QCheckBox* Pad() { return Control<QCheckBox>("IDC_PAD_DIGITS"); }
  DialogEdit* Width() { return Edit("IDC_DIGIT_WIDTH"); }
  QComboBox* CaseList() { return Control<QComboBox>("IDC_LETTER_CASE"); }

  void ClickKind(bool letters) { Click(letters ? "IDC_KIND_LETTERS" : "IDC_KIND_DIGITS"); }
  // Through the clipboard and Ctrl+V, at the caret.
  void Paste(QWidget* widget, const QString& text) {
    QApplication::clipboard()->setText(text);
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
  }
  // Picks an entry of the letter-case list with the keyboard, as a user does.
  void SelectCase(LetterCase letterCase) {
    QComboBox* list = CaseList();
    list->setFocus();
    QTest::keyClick(list, letterCase == LetterCase::Capitals ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(list->currentIndex(), static_cast<int>(letterCase));
  }
  // Switches the range fields to `range`; digits are what they start with.
  void Choose(Range range) {
    if (range == Range::Digits) return;
    ClickKind(true);
    const LetterCase letterCase = range == Range::Capitals ? LetterCase::Capitals : LetterCase::Small;
    if (static_cast<int>(letterCase) != CaseList()->currentIndex()) SelectCase(letterCase);
  }
  QStringList PromptTexts() const { return testing::PromptTexts(services->scripted); }

  // The controls of a kind just after the switch to it: the case list for
  // letters; the padding box and width field for digits, the width field
  // enabled only with the box checked; the range fields digits-only for
  // digits.
  void CheckKindControls(bool letters, bool padChecked) {
    QCOMPARE(CaseList()->isVisible(), letters);
    QCOMPARE(Pad()->isVisible(), !letters);
    QCOMPARE(Pad()->isEnabled(), !letters);
    QCOMPARE(Pad()->isChecked(), padChecked);
    QCOMPARE(Width()->isVisible(), !letters);
    QCOMPARE(Width()->isEnabled(), padChecked);
    QCOMPARE(Start()->IsDigitsOnly(), !letters);
    QCOMPARE(End()->IsDigitsOnly(), !letters);
  }

 private slots:
  void init() {
    QVERIFY(OpenWindow());
    services->startText = [this] { return Start()->text(); };
  }
  void cleanup() { CloseWindow(); }

  // Pastes bypass the digits-only style; the filter restores the whole
  // field and puts the caret at its end.
  void paste_data() {
    QTest::addColumn<Range>("range");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("atStart");  // paste at the start, else at the end
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caret");
    // clang-format off
    QTest::newRow("digits: 12a into 12") << Range::Digits << "12" << true << "12a" << "12" << 2;
    QTest::newRow("digits: x into empty") << Range::Digits << "" << false << "x" << "" << 0;
    QTest::newRow("digits: valid paste") << Range::Digits << "12" << true << "90" << "9012" << 2;
    QTest::newRow("digits: full-width digit") << Range::Digits << "12" << false << "３" << "123" << 3;
    QTest::newRow("digits: full-width and ASCII, a line break after") << Range::Digits << "" << false << "1２\n" << "12" << 2;
    QTest::newRow("digits: a blank alone pastes nothing") << Range::Digits << "12" << true << " " << "12" << 0;
    QTest::newRow("digits: a number and a line break") << Range::Digits << "" << false << "1000\n" << "1000" << 4;
    QTest::newRow("digits: a blank and a number") << Range::Digits << "" << false << " 1000" << "1000" << 4;
    QTest::newRow("digits: blanks and line breaks around") << Range::Digits << "5" << false << "\r\n 7 \r\n" << "57" << 2;
    QTest::newRow("digits: two lines") << Range::Digits << "" << false << "12\r\n34" << "12" << 2;
    QTest::newRow("digits: sign") << Range::Digits << "" << false << "-5" << "" << 0;
    QTest::newRow("capitals: small letters taken up") << Range::Capitals << "" << false << "ab" << "AB" << 2;
    QTest::newRow("capitals: digit in letters") << Range::Capitals << "AB" << true << "C1" << "AB" << 2;
    QTest::newRow("small letters: mixed case") << Range::SmallLetters << "xy" << false << "Zz" << "xyzz" << 4;
    QTest::newRow("small letters: up to the line break") << Range::SmallLetters << "xy" << false << "a\nb" << "xya" << 3;
    QTest::newRow("small letters: blank before trimmed") << Range::SmallLetters << "xy" << false << " a" << "xya" << 3;
    QTest::newRow("capitals: blanks and a line break around") << Range::Capitals << "" << false << " ab\n" << "AB" << 2;
    QTest::newRow("capitals: a blank after") << Range::Capitals << "" << false << "ab " << "AB" << 2;
    QTest::newRow("small letters: tabs around") << Range::SmallLetters << "" << false << "\tcd\t" << "cd" << 2;
    QTest::newRow("small letters: a blank inside") << Range::SmallLetters << "xy" << false << "a b" << "xy" << 2;
    QTest::newRow("small letters: full-width capitals") << Range::SmallLetters << "" << false << "ＡＢ" << "ab" << 2;
    QTest::newRow("capitals: full-width small letters") << Range::Capitals << "X" << false << "ｙｚ" << "XYZ" << 3;
    // clang-format on
  }
  void paste() {
    QFETCH(Range, range);
    QFETCH(QString, before);
    QFETCH(bool, atStart);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QFETCH(int, caret);
    Choose(range);
    for (DialogEdit* field : {Start(), End()}) {
      Type(field, before);
      QCOMPARE(field->text(), before);
      QTest::keyClick(field, atStart ? Qt::Key_Home : Qt::Key_End);
      Paste(field, pasted);
      QCOMPARE(field->text(), after);
      QCOMPARE(field->cursorPosition(), caret);
    }
    QVERIFY(services->scripted.prompts.empty());
  }

  // Every way of pasting into a one-line field takes the text up to its
  // first line break (a number trimmed first): a variable pasted with a
  // line break after it still matches the template.
  void pastesStopAtALineBreak_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    for (const char* way : {"Ctrl+V", "Shift+Insert", "context menu", "drop", "middle click"}) {
      QTest::addRow("%s: variable", way) << way << "IDC_VARIABLE"
                                         << "{n}\r\n"
                                         << "{n}";
      QTest::addRow("%s: end", way) << way << "IDC_END"
                                    << " 3\n"
                                    << "3";
      QTest::addRow("%s: separator", way) << way << "IDC_SEPARATOR"
                                          << ";\r\nmore"
                                          << ";";
    }
  }
  void pastesStopAtALineBreak() {
    QFETCH(QString, way);
    QFETCH(QString, field);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QClipboard* clipboard = QApplication::clipboard();
    if (way == "middle click" && !clipboard->supportsSelection()) QSKIP("no primary selection on this platform");
    Click("IDC_SEP_CUSTOM");
    DialogEdit* edit = Edit(qPrintable(field));
    edit->setFocus();
    clipboard->setText(pasted, way == "middle click" ? QClipboard::Selection : QClipboard::Clipboard);
    if (way == "Ctrl+V") {
      QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else if (way == "Shift+Insert") {
      QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (way == "context menu") {
      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(2, 2), edit->mapToGlobal(QPoint(2, 2)));
      QApplication::sendEvent(edit, &event);
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu);
      auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
      QVERIFY(paste);
      paste->trigger();
      menu->close();
    } else if (way == "drop") {
      QMimeData data;
      data.setText(pasted);
      const QPoint point(2, edit->height() / 2);
      QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(edit, &enter);
      QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(edit, &drop);
    } else {
      QTest::mouseClick(edit, Qt::MiddleButton, Qt::NoModifier, QPoint(2, edit->height() / 2));
    }
    QCOMPARE(edit->text(), after);
    if (field != "IDC_VARIABLE") return;
    Type(Control("IDC_TEMPLATE"), QStringLiteral("No.{n}"));
    Type(Start(), QStringLiteral("1"));
    Type(End(), QStringLiteral("2"));
    Click("IDC_SEP_NEWLINE");
    Generate();
    QCOMPARE(QString::fromStdU16String(Control<TextPane>("IDC_RESULT")->Text()), QStringLiteral("No.1\r\nNo.2"));
  }

  // A text set from code runs the filter too, at once: the handlers rely on
  // it when they write the form.
  void textSetFromCode_data() {
    QTest::addColumn<Range>("range");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("after");
    // clang-format off
    QTest::newRow("digits: 12a after 12") << Range::Digits << "12" << "12a" << "12";
    QTest::newRow("digits: valid") << Range::Digits << "12" << "345" << "345";
    QTest::newRow("capitals: small letters") << Range::Capitals << "" << "ab" << "AB";
    QTest::newRow("small letters: blank inside") << Range::SmallLetters << "ab" << "c d" << "ab";
    // clang-format on
  }
  void textSetFromCode() {
    QFETCH(Range, range);
    QFETCH(QString, before);
    QFETCH(QString, set);
    QFETCH(QString, after);
    Choose(range);
    for (DialogEdit* field : {Start(), End()}) {
      Type(field, before);
      field->setText(set);
      QCOMPARE(field->text(), after);
    }
  }

  // Typed keys and input-method commits: letters take the chosen case;
  // full-width digits and letters are taken as their ASCII forms; anything
  // else restores the field.
  void typedLetters_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<Range>("range");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("committed");  // after the typed keys, through the input method
    QTest::addColumn<QString>("after");
    // clang-format off
    QTest::newRow("capitals: a shows A") << "IDC_START" << Range::Capitals << "a" << "" << "A";
    QTest::newRow("capitals: A1 leaves A") << "IDC_START" << Range::Capitals << "A1" << "" << "A";
    QTest::newRow("small letters: AB shows ab") << "IDC_START" << Range::SmallLetters << "AB" << "" << "ab";
    QTest::newRow("blank after AB restores AB") << "IDC_START" << Range::Capitals << "AB " << "" << "AB";
    QTest::newRow("end field: mixed case") << "IDC_END" << Range::SmallLetters << "XyZ" << "" << "xyz";
    QTest::newRow("end field: blank first") << "IDC_END" << Range::Capitals << " c" << "" << "C";
    QTest::newRow("full-width capital") << "IDC_START" << Range::Capitals << "AB" << "Ｃ" << "ABC";
    QTest::newRow("full-width digit") << "IDC_END" << Range::Capitals << "A" << "１" << "A";
    QTest::newRow("accented letter") << "IDC_START" << Range::SmallLetters << "ab" << "é" << "ab";
    QTest::newRow("letters committed") << "IDC_END" << Range::Capitals << "" << "cd" << "CD";
    QTest::newRow("full-width digits committed") << "IDC_START" << Range::Digits << "1" << "２３" << "123";
    QTest::newRow("full-width letter in digits") << "IDC_END" << Range::Digits << "1" << "Ａ" << "1";
    // clang-format on
  }
  void typedLetters() {
    QFETCH(QString, field);
    QFETCH(Range, range);
    QFETCH(QString, typed);
    QFETCH(QString, committed);
    QFETCH(QString, after);
    Choose(range);
    DialogEdit* edit = Edit(qPrintable(field));
    Type(edit, typed);
    if (!committed.isEmpty()) Commit(edit, committed);
    QCOMPARE(edit->text(), after);
    QCOMPARE(edit->cursorPosition(), int(after.size()));
    // The other field is untouched.
    QCOMPARE((edit == Start() ? End() : Start())->text(), QString());
  }

  // Each switch empties both fields, also when its radio was already
  // checked, and leaves the controls of the new kind as at start: after a
  // visit to letters the box is unchecked and the width field disabled
  // until the box is checked again. Pastes after a switch fall back to an
  // empty field, not to a text of the previous kind.
  void kindSwitch_data() {
    QTest::addColumn<bool>("padOn");
    QTest::addColumn<QString>("kinds");  // the radios clicked in turn: L letters, D digits
    QTest::addColumn<bool>("padAfter");  // box checked and width field enabled at the end
    QTest::newRow("digits to letters") << false << "L" << false;
    QTest::newRow("digits to letters with padding on") << true << "L" << false;
    QTest::newRow("to letters and back") << false << "LD" << false;
    QTest::newRow("to letters and back with padding on") << true << "LD" << false;
    QTest::newRow("letters again") << false << "LL" << false;
    // Only letters clear the box; digits leave it and the width field be.
    QTest::newRow("digits again with padding on") << true << "D" << true;
  }
  void kindSwitch() {
    QFETCH(bool, padOn);
    QFETCH(QString, kinds);
    QFETCH(bool, padAfter);
    if (padOn) {
      Click("IDC_PAD_DIGITS");
      QVERIFY(Width()->isEnabled());
      Type(Width(), "3");
    }
    bool letters = false;
    for (const QChar kind : kinds) {
      Type(Start(), letters ? "AB" : "5");
      Type(End(), letters ? "CD" : "9");
      QCOMPARE(Start()->text(), QString(letters ? "AB" : "5"));
      QCOMPARE(End()->text(), QString(letters ? "CD" : "9"));
      letters = kind == u'L';
      ClickKind(letters);
      QCOMPARE(Start()->text(), QString());
      QCOMPARE(End()->text(), QString());
    }
    CheckKindControls(letters, padAfter);
    QCOMPARE(Width()->text(), QString(padOn ? "13" : "1"));  // the width field keeps its text
    // The style follows the kind: typed letters are taken or refused.
    Type(Start(), "b");
    QCOMPARE(Start()->text(), QString(letters ? "B" : ""));
    Paste(End(), letters ? "7" : "b");
    QCOMPARE(End()->text(), QString());
    if (!letters) {
      Click("IDC_PAD_DIGITS");
      QCOMPARE(Pad()->isChecked(), !padAfter);
      QCOMPARE(Width()->isEnabled(), !padAfter);
    }
    QVERIFY(services->scripted.prompts.empty());
  }

  // The list re-cases both fields, and the filters remember the new case:
  // a rejected change restores the re-cased text.
  void caseSwitch_data() {
    QTest::addColumn<LetterCase>("from");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("recasedStart");
    QTest::addColumn<QString>("recasedEnd");
    // clang-format off
    QTest::newRow("capitals to small letters") << LetterCase::Capitals << "AB" << "CD" << "ab" << "cd";
    QTest::newRow("small letters to capitals") << LetterCase::Small << "ab" << "cd" << "AB" << "CD";
    QTest::newRow("only the end field filled") << LetterCase::Capitals << "" << "XYZ" << "" << "xyz";
    // clang-format on
  }
  void caseSwitch() {
    QFETCH(LetterCase, from);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, recasedStart);
    QFETCH(QString, recasedEnd);
    Choose(from == LetterCase::Capitals ? Range::Capitals : Range::SmallLetters);
    Type(Start(), start);
    Type(End(), end);
    SelectCase(from == LetterCase::Capitals ? LetterCase::Small : LetterCase::Capitals);
    QCOMPARE(Start()->text(), recasedStart);
    QCOMPARE(End()->text(), recasedEnd);
    for (DialogEdit* field : {Start(), End()}) {
      Paste(field, "1");
      QCOMPARE(field->text(), field == Start() ? recasedStart : recasedEnd);
    }
    SelectCase(from);
    QCOMPARE(Start()->text(), start);
    QCOMPARE(End()->text(), end);
    QVERIFY(services->scripted.prompts.empty());
  }

  // The custom separator field is enabled only with its radio, and keeps
  // its text either way.
  void separatorSwitch_data() {
    QTest::addColumn<QString>("clicks");  // C custom, N line break, after typing ", " in the field
    QTest::addColumn<bool>("enabled");
    QTest::newRow("custom") << "" << true;
    QTest::newRow("line break") << "N" << false;
    QTest::newRow("line break, then custom") << "NC" << true;
    QTest::newRow("custom again") << "C" << true;
    QTest::newRow("line break twice") << "NN" << false;
  }
  void separatorSwitch() {
    QFETCH(QString, clicks);
    QFETCH(bool, enabled);
    DialogEdit* separator = Edit("IDC_SEPARATOR");
    QVERIFY(!separator->isEnabled());
    Click("IDC_SEP_CUSTOM");
    QVERIFY(separator->isEnabled());
    Type(separator, ", ");
    for (const QChar click : clicks) Click(click == u'C' ? "IDC_SEP_CUSTOM" : "IDC_SEP_NEWLINE");
    QCOMPARE(separator->isEnabled(), enabled);
    QCOMPARE(separator->text(), QStringLiteral(", "));
    QCOMPARE(Control<QRadioButton>("IDC_SEP_CUSTOM")->isChecked(), enabled);
  }

  // Every change of a range field reads the form first: an out-of-range
  // width left in the width field is prompted for while the field still
  // shows the unfiltered text, and the change is then filtered as usual.
  // A restored or re-cased text is a second change, and its nested filter
  // reads the form again. The prompt moves the focus to the width field
  // when it can take it (Qt gives no focus to a disabled field).
  void widthPromptBeforeFiltering_data() {
    QTest::addColumn<Range>("range");
    QTest::addColumn<bool>("padOn");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("prompts");
    // clang-format off
    QTest::newRow("digits, width enabled") << Range::Digits << true << "1" << "2" << "12" << 1;
    QTest::newRow("digits, width disabled") << Range::Digits << false << "1" << "2" << "12" << 1;
    QTest::newRow("digits, rejected") << Range::Digits << true << "1" << "x" << "1" << 2;
    QTest::newRow("letters, re-cased") << Range::Capitals << false << "A" << "b" << "AB" << 2;
    QTest::newRow("letters, rejected") << Range::SmallLetters << false << "a" << "1" << "a" << 2;
    // clang-format on
  }
  void widthPromptBeforeFiltering() {
    QFETCH(Range, range);
    QFETCH(bool, padOn);
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QFETCH(int, prompts);
    Choose(range);
    if (padOn) Click("IDC_PAD_DIGITS");
    Type(Start(), before);
    Width()->setText("60");
    services->Clear();
    QTest::keyClick(Start(), Qt::Key_End);
    Paste(Start(), pasted);
    QCOMPARE(PromptTexts(), QStringList(prompts, kRangePrompt));
    QCOMPARE(services->startAtPrompt.first(), before + pasted);
    QCOMPARE(Start()->text(), after);
    QCOMPARE(QApplication::focusWidget(), padOn ? static_cast<QWidget*>(Width()) : Start());
    QCOMPARE(Width()->text(), QStringLiteral("60"));
  }

  // An edit the filter accepts as it is keeps the caret where it was typed
  // and stays undoable; a re-cased text keeps the caret too, a restored one
  // puts it at the end.
  void caretAndUndo_data() {
    QTest::addColumn<Range>("range");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QTestEventList>("keys");  // with the caret at the start
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("undone");  // the text after Ctrl+Z; null: not checked
    QTestEventList insertMiddle;
    insertMiddle.addKeyClick(Qt::Key_Right);
    insertMiddle.addKeyClicks("2");
    QTestEventList insertCapital;
    insertCapital.addKeyClick(Qt::Key_Right);
    insertCapital.addKeyClicks("B");
    QTestEventList insertSmall;
    insertSmall.addKeyClick(Qt::Key_Right);
    insertSmall.addKeyClicks("b");
    QTestEventList deleteMiddle;
    deleteMiddle.addKeyClick(Qt::Key_Right);
    deleteMiddle.addKeyClick(Qt::Key_Delete);
    QTestEventList digitFirst;
    digitFirst.addKeyClicks("1");
    QTestEventList smallFirst;
    smallFirst.addKeyClicks("xy");
    QTestEventList capitalsInside;
    capitalsInside.addKeyClick(Qt::Key_Right);
    capitalsInside.addKeyClicks("XY");
    QTest::newRow("digits: digit in the middle") << Range::Digits << "13" << insertMiddle << "123" << 2 << "13";
    QTest::newRow("digits: delete in the middle") << Range::Digits << "123" << deleteMiddle << "13" << 1 << "123";
    QTest::newRow("capitals: capital in the middle") << Range::Capitals << "AC" << insertCapital << "ABC" << 2 << "AC";
    QTest::newRow("small letters: delete in the middle")
        << Range::SmallLetters << "abc" << deleteMiddle << "ac" << 1 << "abc";
    QTest::newRow("capitals: re-cased") << Range::Capitals << "AC" << insertSmall << "ABC" << 2 << QString();
    QTest::newRow("capitals: two small letters first")
        << Range::Capitals << "ABC" << smallFirst << "XYABC" << 2 << QString();
    QTest::newRow("small letters: capitals inside")
        << Range::SmallLetters << "abc" << capitalsInside << "axybc" << 3 << QString();
    QTest::newRow("capitals: restored") << Range::Capitals << "AC" << digitFirst << "AC" << 2 << QString();
  }
  void caretAndUndo() {
    QFETCH(Range, range);
    QFETCH(QString, before);
    QFETCH(QTestEventList, keys);
    QFETCH(QString, after);
    QFETCH(int, caret);
    QFETCH(QString, undone);
    Choose(range);
    for (DialogEdit* field : {Start(), End()}) {
      Type(field, before);
      QTest::keyClick(field, Qt::Key_Home);
      keys.simulate(field);
      QCOMPARE(field->text(), after);
      QCOMPARE(field->cursorPosition(), caret);
      if (!undone.isNull()) {
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), undone);
      }
    }
  }

  // An input method may commit and select in one event; re-casing keeps the
  // selection and its direction.
  void recasingKeepsSelection_data() {
    QTest::addColumn<int>("selectFrom");
    QTest::addColumn<int>("selectLength");  // negative: the caret at the selection's start
    QTest::newRow("forward") << 0 << 2;
    QTest::newRow("backward") << 3 << -2;
  }
  void recasingKeepsSelection() {
    QFETCH(int, selectFrom);
    QFETCH(int, selectLength);
    Choose(Range::Capitals);
    Type(Start(), "ABC");
    QInputMethodEvent event(QString(), {{QInputMethodEvent::Selection, selectFrom, selectLength, QVariant()}});
    event.setCommitString(QStringLiteral("d"));
    QApplication::sendEvent(Start(), &event);
    QCOMPARE(Start()->text(), QStringLiteral("ABCD"));
    QCOMPARE(Start()->selectionStart(), qMin(selectFrom, selectFrom + selectLength));
    QCOMPARE(Start()->selectionLength(), qAbs(selectLength));
    QCOMPARE(Start()->cursorPosition(), selectFrom + selectLength);
  }
};

QTEST_MAIN(FiltersTest)
#include "filters_test.moc"
