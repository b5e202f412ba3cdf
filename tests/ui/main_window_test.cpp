// The main window, driven for real under the offscreen platform with QTest
// input. Prompts go to a scripted services object.
#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QtTest>

#include <memory>

#include "tests/ui/scripted_window_services.h"
#include "tests/ui/window_test_support.h"
#include "ui/dialog_template.h"
#include "ui/form_exchange.h"
#include "ui/main_window.h"
#include "ui/text_pane.h"
#include "ui/translation.h"
#include "ui/window_placement.h"

using namespace plenwick::ui;
using namespace plenwick::ui::testing;
using plenwick::LetterCase;

namespace {

QString PaneText(TextPane* pane) { return QString::fromStdU16String(pane->Text()); }

// The ways a user ends the window.
enum class Ending { Escape, CloseBox, Enter };

}  // namespace

class MainWindowTest : public QObject, protected WindowFixture<> {
  Q_OBJECT

 private:
  bool Ended() const { return !dlg->isVisible(); }
  QStringList PromptTexts() const { return testing::PromptTexts(*services); }

 private slots:
  void init() { QVERIFY(OpenWindow()); }
  void cleanup() { CloseWindow(); }

  void startUpState() {
    QCOMPARE(dlg->windowTitle(), QStringLiteral("Plenwick 0.1"));
    QVERIFY(Control<QRadioButton>("IDC_KIND_DIGITS")->isChecked());
    QVERIFY(!Control<QRadioButton>("IDC_KIND_LETTERS")->isChecked());
    auto* pad = Control<QCheckBox>("IDC_PAD_DIGITS");
    QVERIFY(!pad->isChecked());
    QVERIFY(pad->isEnabled() && pad->isVisible());
    QCOMPARE(Edit("IDC_DIGIT_WIDTH")->text(), QStringLiteral("1"));
    QVERIFY(!Edit("IDC_DIGIT_WIDTH")->isEnabled());
    auto* letterCase = Control<QComboBox>("IDC_LETTER_CASE");
    QVERIFY(!letterCase->isVisible());
    QCOMPARE(letterCase->currentIndex(), 0);
    QCOMPARE(letterCase->itemText(0), QStringLiteral("大写"));
    QCOMPARE(letterCase->itemText(1), QStringLiteral("小写"));
    QVERIFY(Control<QRadioButton>("IDC_SEP_NEWLINE")->isChecked());
    QVERIFY(!Control<QRadioButton>("IDC_SEP_CUSTOM")->isChecked());
    QVERIFY(!Edit("IDC_SEPARATOR")->isEnabled());
    for (const char* name : {"IDC_VARIABLE", "IDC_START", "IDC_END", "IDC_SEPARATOR"}) {
      QVERIFY2(Edit(name)->text().isEmpty(), name);
    }
    QVERIFY(Template()->IsEmpty());
    QVERIFY(Result()->IsEmpty());
    QCOMPARE(FocusedControl(), Template());
    QVERIFY(services->prompts.empty());
    // Fixed size, no maximise box.
    QCOMPARE(dlg->minimumSize(), dlg->maximumSize());
    QVERIFY(!(dlg->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(dlg->windowFlags() & Qt::WindowMinimizeButtonHint);
    // Centred on the screen.
    const QPoint offset = dlg->frameGeometry().center() - dlg->screen()->availableGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("%1, %2").arg(offset.x()).arg(offset.y())));
  }

  // The frame is centred on the available area; where it is larger than
  // that area (a scale factor of 2 on a small screen), its title bar and
  // left edge stay on it.
  void framePlacement_data() {
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("fits: centred") << QSize(600, 400) << QRect(0, 0, 1280, 900) << QRect(340, 250, 600, 400);
    QTest::newRow("fits below a panel") << QSize(600, 400) << QRect(0, 30, 1280, 870) << QRect(340, 265, 600, 400);
    QTest::newRow("too wide and too tall") << QSize(1400, 1000) << QRect(0, 30, 1280, 870) << QRect(0, 30, 1400, 1000);
    QTest::newRow("too tall only") << QSize(600, 1000) << QRect(0, 0, 1280, 900) << QRect(340, 0, 600, 1000);
    QTest::newRow("too wide only, second screen")
        << QSize(1400, 400) << QRect(1280, 0, 1280, 900) << QRect(1280, 250, 1400, 400);
  }
  void framePlacement() {
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(QRect, expected);
    QCOMPARE(PlaceFrame(frame, available), expected);
  }

  // Every control of the template exists with its object name, accessible
  // name, place and text, and Tab visits the tab stops in template order,
  // each radio group once, at its checked button.
  void templateControls() {
    const DialogTemplate& dialog = MainDialogTemplate();
    const DialogBaseUnits units = BaseUnitsOf(dlg->font());
    QCOMPARE(dlg->size(), MapDialogSize(dialog.size, units));
    QList<QWidget*> tabStops;
    for (const ControlTemplate& control : dialog.controls) {
      auto* widget = Control(control.objectName);
      if (*control.accessibleName) QCOMPARE(widget->accessibleName(), QString::fromUtf8(control.accessibleName));
      const QRect place = MapDialogRect(control.place, units);
      QCOMPARE(widget->pos(), place.topLeft());
      QCOMPARE(widget->width(), place.width());
      if (auto* button = qobject_cast<QAbstractButton*>(widget))
        QCOMPARE(button->text(), QString::fromUtf8(control.text));
      if (auto* label = qobject_cast<QLabel*>(widget)) QCOMPARE(label->text(), QString::fromUtf8(control.text));
      const auto* radio = qobject_cast<QRadioButton*>(widget);
      const bool stop = radio ? radio->isChecked() : (control.style & kTabStop) != 0;
      if (stop && !(control.style & (kHidden | kDisabled))) tabStops << widget;
    }
    Template()->setFocus();
    for (qsizetype i = 1; i < tabStops.size() + 1; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(FocusedControl(), tabStops[i % tabStops.size()]);
    }
  }

  // Each radio group is one tab stop, its checked button, where the
  // template puts the group; a click focuses a radio too. From the clicked
  // radio, Tab runs round the template's tab stops that are shown and
  // enabled then, and the checked radios, in template order.
  void tabOrderAfterRadioClicks_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::newRow("letters") << QStringList{"IDC_KIND_LETTERS"};
    QTest::newRow("letters, then digits") << QStringList{"IDC_KIND_LETTERS", "IDC_KIND_DIGITS"};
    QTest::newRow("digits, already checked") << QStringList{"IDC_KIND_DIGITS"};
    QTest::newRow("custom separator") << QStringList{"IDC_SEP_CUSTOM"};
    QTest::newRow("custom, then line break") << QStringList{"IDC_SEP_CUSTOM", "IDC_SEP_NEWLINE"};
  }
  void tabOrderAfterRadioClicks() {
    QFETCH(QStringList, clicks);
    for (const QString& name : clicks) QTest::mouseClick(Control(qPrintable(name)), Qt::LeftButton);
    QWidget* radio = Control(qPrintable(clicks.last()));
    QCOMPARE(FocusedControl(), radio);
    QList<QWidget*> tabStops;
    for (const ControlTemplate& control : MainDialogTemplate().controls) {
      QWidget* widget = Control(control.objectName);
      const auto* button = qobject_cast<QRadioButton*>(widget);
      const bool stop = button ? button->isChecked() : (control.style & kTabStop) != 0;
      if (stop && widget->isVisible() && widget->isEnabled()) tabStops << widget;
    }
    QCOMPARE(tabStops.count(radio), 1);
    // One more than the stops: the last Tab must close the round.
    QList<QWidget*> visited;
    for (qsizetype i = 0; i <= tabStops.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      visited << FocusedControl();
    }
    const qsizetype first = (tabStops.indexOf(radio) + 1) % tabStops.size();
    for (qsizetype i = 0; i < visited.size(); ++i) {
      QCOMPARE(visited[i]->objectName(), tabStops[(first + i) % tabStops.size()]->objectName());
    }
  }

  // Without a mouse: Tab from the variable field reaches the checked kind,
  // Shift+Tab from the separator field the checked separator; all four
  // arrow keys then move the check within the group, round, running its
  // handler as a click does.
  void radioGroupsByKeyboard() {
    Type(Edit("IDC_VARIABLE"), QStringLiteral("{n}"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusedControl(), Control("IDC_KIND_DIGITS"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);  // letters lie right of digits
    QVERIFY(Control<QRadioButton>("IDC_KIND_LETTERS")->isChecked());
    QCOMPARE(FocusedControl(), Control("IDC_KIND_LETTERS"));
    QVERIFY(Control("IDC_LETTER_CASE")->isVisible());            // the kind switch ran
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // round to the first
    QVERIFY(Control<QRadioButton>("IDC_KIND_DIGITS")->isChecked());
    QCOMPARE(FocusedControl(), Control("IDC_KIND_DIGITS"));
    QVERIFY(!Control("IDC_LETTER_CASE")->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QVERIFY(Control<QRadioButton>("IDC_KIND_LETTERS")->isChecked());
    QCOMPARE(FocusedControl(), Control("IDC_KIND_LETTERS"));
    QVERIFY(Control("IDC_LETTER_CASE")->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusedControl(), Control("IDC_END"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(FocusedControl(), Control("IDC_KIND_LETTERS"));

    Edit("IDC_SEPARATOR")->setEnabled(true);
    Edit("IDC_SEPARATOR")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(FocusedControl(), Control("IDC_SEP_NEWLINE"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QVERIFY(Control<QRadioButton>("IDC_SEP_CUSTOM")->isChecked());
    QVERIFY(Edit("IDC_SEPARATOR")->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QVERIFY(Control<QRadioButton>("IDC_SEP_NEWLINE")->isChecked());
    QVERIFY(!Edit("IDC_SEPARATOR")->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QVERIFY(Control<QRadioButton>("IDC_SEP_CUSTOM")->isChecked());
    QVERIFY(Edit("IDC_SEPARATOR")->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(FocusedControl(), Control("IDC_SEPARATOR"));
  }

  // No text of a label, button or box is cut by the edge of its place: the
  // ink of the text ends inside the control.
  void noClippedText() {
    for (QWidget* widget : dlg->findChildren<QWidget*>()) {
      QString text;
      int textLeft = 0;
      if (auto* label = qobject_cast<QLabel*>(widget)) {
        text = label->text();
      } else if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
        auto* button = static_cast<QAbstractButton*>(widget);
        text = button->text();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        const auto element =
            qobject_cast<QCheckBox*>(widget) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        textLeft = button->style()->subElementRect(element, &option, button).left();
      } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(button->objectName()));
        continue;
      } else {
        continue;
      }
      const QRect ink = widget->fontMetrics().tightBoundingRect(text);
      const QString where = QStringLiteral("%1: text ends at %2, control is %3 wide")
                                .arg(widget->objectName())
                                .arg(textLeft + ink.right())
                                .arg(widget->width());
      QVERIFY2(textLeft + ink.right() < widget->width(), qPrintable(where));
      QVERIFY2(widget->fontMetrics().height() <= widget->height(), qPrintable(widget->objectName()));
    }
  }

  void dialogUnits() {
    // MapDialogRect with base units 8 x 16 (a common 9 pt result).
    QCOMPARE(MapDialogRect(QRect(14, 15, 22, 8), {8, 16}), QRect(28, 30, 44, 16));
    // Rounds each edge like MulDiv: 7 * 7 / 4 = 12.25 -> 12, 416 * 7 / 4 = 728.
    QCOMPARE(MapDialogRect(QRect(7, 7, 409, 263), {7, 15}), QRect(12, 13, 716, 493));
  }

  void scanInteger_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");  // null: no number
    QTest::newRow("plain") << "12" << QVariant(12);
    QTest::newRow("blanks and sign") << " \t-7" << QVariant(-7);
    QTest::newRow("plus") << "+3" << QVariant(3);
    QTest::newRow("trailing junk ignored") << "60abc" << QVariant(60);
    QTest::newRow("empty") << "" << QVariant();
    QTest::newRow("sign alone") << "-" << QVariant();
    QTest::newRow("letters") << "abc" << QVariant();
    QTest::newRow("saturates high") << "99999999999" << QVariant(2147483647);
    QTest::newRow("saturates low") << "-99999999999" << QVariant(int(-2147483648LL));
    QTest::newRow("only the first 63 characters") << QString(62, u' ') + "12" << QVariant(1);
    QTest::newRow("63rd character is read") << QString(62, u' ') + "9" << QVariant(9);
  }
  void scanInteger() {
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    const std::optional<int32_t> got = ScanInteger(text.toStdU16String());
    QCOMPARE(got ? QVariant(*got) : QVariant(), value);
  }

  void generate_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("letters");
    QTest::addColumn<LetterCase>("letterCase");
    QTest::addColumn<QString>("width");      // empty: no padding
    QTest::addColumn<QString>("separator");  // null: line break
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("digits up") << "No.{n}" << "1" << "3" << false << LetterCase::Capitals << "" << QString() << "No.1\r\nNo.2\r\nNo.3";
    QTest::newRow("digits down") << "No.{n}" << "3" << "1" << false << LetterCase::Capitals << "" << QString() << "No.3\r\nNo.2\r\nNo.1";
    QTest::newRow("padded") << "{n}" << "8" << "10" << false << LetterCase::Capitals << "3" << QString() << "008\r\n009\r\n010";
    QTest::newRow("custom separator") << "<{n}>" << "1" << "2" << false << LetterCase::Capitals << "" << QString(", ") << "<1>, <2>";
    QTest::newRow("letters capitals") << "{n}" << "y" << "ab" << true << LetterCase::Capitals << "" << QString() << "Y\r\nZ\r\nAA\r\nAB";
    QTest::newRow("letters small") << "{n}" << "B" << "A" << true << LetterCase::Small << "" << QString() << "b\r\na";
    // clang-format on
  }
  void generate() {
    QFETCH(QString, templ);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, letters);
    QFETCH(LetterCase, letterCase);
    QFETCH(QString, width);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    Type(Template(), templ);
    Type(Edit("IDC_VARIABLE"), "{n}");
    if (letters) {
      // Letters are refused by the digits-only fields until the kind switch
      // takes the style away; set the texts directly.
      QTest::mouseClick(Control<QRadioButton>("IDC_KIND_LETTERS"), Qt::LeftButton);
      Control<QComboBox>("IDC_LETTER_CASE")->setCurrentIndex(static_cast<int>(letterCase));
      Edit("IDC_START")->setText(start);
      Edit("IDC_END")->setText(end);
    } else {
      Type(Edit("IDC_START"), start);
      Type(Edit("IDC_END"), end);
    }
    if (!width.isEmpty()) {
      QTest::mouseClick(Control<QCheckBox>("IDC_PAD_DIGITS"), Qt::LeftButton);
      Edit("IDC_DIGIT_WIDTH")->setText(width);
    }
    if (!separator.isNull()) {
      QTest::mouseClick(Control<QRadioButton>("IDC_SEP_CUSTOM"), Qt::LeftButton);
      Edit("IDC_SEPARATOR")->setText(separator);
    }
    Generate();
    QCOMPARE(PromptTexts(), QStringList());
    QCOMPARE(PaneText(Result()), expected);
    QCOMPARE(QString::fromStdU16String(dlg->ResultField()), expected);
  }

  // A refused Generate shows its message (or nothing) and leaves the pane's
  // previous text, and later exchanges do not wipe it either.
  void generateRefused_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("padWithEmptyWidth");
    QTest::addColumn<QString>("message");  // empty: refused silently
    // clang-format off
    QTest::newRow("empty template") << "" << "1" << "2" << false << "没有数据源。";
    QTest::newRow("empty start") << "x{n}" << "" << "2" << false << "请输入初始值。";
    QTest::newRow("empty end") << "x{n}" << "1" << "" << false << "请输入终值。";
    // The empty width also fails the form's integer read, which prompts.
    QTest::newRow("padding with empty width") << "x{n}" << "1" << "2" << true << "";
    // clang-format on
  }
  void generateRefused() {
    QFETCH(QString, templ);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, padWithEmptyWidth);
    QFETCH(QString, message);
    Fill("Old{n}", "{n}", "1", "2");
    Generate();
    const QString previous = QStringLiteral("Old1\r\nOld2");
    QCOMPARE(PaneText(Result()), previous);

    QVERIFY(Template()->SetText(templ.toStdU16String()));
    Edit("IDC_START")->setText(start);
    Edit("IDC_END")->setText(end);
    if (padWithEmptyWidth) {
      QTest::mouseClick(Control<QCheckBox>("IDC_PAD_DIGITS"), Qt::LeftButton);
      Edit("IDC_DIGIT_WIDTH")->clear();
    }
    Generate();
    if (message.isEmpty()) {
      QCOMPARE(PromptTexts(), padWithEmptyWidth ? QStringList{QStringLiteral("请输入一个整数。")} : QStringList());
    } else {
      QCOMPARE(services->prompts.size(), size_t{1});
      QCOMPARE(services->prompts[0].text, message);
      QCOMPARE(services->prompts[0].caption, QStringLiteral("错误 ！"));
      QCOMPARE(services->prompts[0].icon, MessageIcon::Exclamation);
    }
    QCOMPARE(PaneText(Result()), previous);
    if (padWithEmptyWidth) Edit("IDC_DIGIT_WIDTH")->setText("1");
    dlg->ReadForm();
    dlg->WriteForm();
    QCOMPARE(PaneText(Result()), previous);
  }

  void tooLargeResultIsRefused_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("far beyond the bound") << "2000000000";
    // "No.1" ... "No.21503582": 268,435,461 bytes; 6 x 268,435,456 is the bound.
    QTest::newRow("one line more than the bound") << "21503582";
  }
  void tooLargeResultIsRefused() {
    QFETCH(QString, end);
    Fill("Old{n}", "{n}", "1", "1");
    Generate();
    Editor(Template())->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    Type(Template(), "No.{n}");
    Edit("IDC_END")->setText(end);
    Generate();
    QCOMPARE(services->prompts.size(), size_t{1});
    QVERIFY2(services->prompts[0].text.contains("plenwick-batch"), qPrintable(services->prompts[0].text));
    QVERIFY2(services->prompts[0].text.contains(QStringLiteral("个字符")), qPrintable(services->prompts[0].text));
    // The largest count that fits, so the user knows how far to shrink.
    QVERIFY2(services->prompts[0].text.contains(QStringLiteral("最多生成 21,503,581 项")),
             qPrintable(services->prompts[0].text));
    QCOMPARE(services->prompts[0].caption, QStringLiteral("错误 ！"));
    QCOMPARE(PaneText(Result()), QStringLiteral("Old1"));
  }

  // The bound leaves room for 10,000,000 lines, shown whole.
  void tenMillionLinesAreAccepted() {
    Fill("No.{n}", "{n}", "1", "10000000");
    Generate();
    QVERIFY(services->prompts.empty());
    TextPane* result = Result();
    QCOMPARE(Editor(result)->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT), 10000000L);
    const long length = Editor(result)->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    QCOMPARE(length, 118888895L);  // "No.1\r\n" ... "No.10000000", all in ASCII
    QByteArray tail(13, '\0');
    Editor(result)->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, length - 13, length, tail.data());
    QCOMPARE(tail, QByteArray("9999\r\nNo.10000000").right(13));
  }

  // A custom separator makes the whole batch one line: it is shown whole (in
  // short editor lines), and typing at either end of it lands there.
  void longLineResult() {
    constexpr int kItems = 20000;  // one line of 148,892 bytes
    Fill("#{n}", "{n}", "1", QString::number(kItems));
    QTest::mouseClick(Control<QRadioButton>("IDC_SEP_CUSTOM"), Qt::LeftButton);
    Type(Edit("IDC_SEPARATOR"), ", ");
    Generate();
    QVERIFY(!QApplication::overrideCursor());  // the busy cursor is gone
    QString expected = QStringLiteral("#1");
    for (int n = 2; n <= kItems; ++n) expected += QStringLiteral(", #") + QString::number(n);
    TextPane* result = Result();
    QVERIFY(Editor(result)->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT) > 1);
    QCOMPARE(PaneText(result), expected);

    result->setFocus();
    QTest::keyClick(Editor(result), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Editor(result), ">>");
    QTest::keyClick(Editor(result), Qt::Key_Backspace);
    // The end of the line is scrolled into view.
    const long caret = Editor(result)->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long x = Editor(result)->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, caret);
    QVERIFY2(x >= 0 && x < Editor(result)->viewport()->width(), qPrintable(QString::number(x)));
    QTest::keyClick(Editor(result), Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(Editor(result), "<");
    QCOMPARE(PaneText(result), "<" + expected + ">");
    QTest::keyClick(Editor(result), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(PaneText(result), expected + ">");
  }

  // The letter-case list drops down below its field, as the template's
  // dropped height implies, instead of covering it.
  void letterCaseListDropsBelowItsField() {
    QTest::mouseClick(Control("IDC_KIND_LETTERS"), Qt::LeftButton);
    auto* list = Control<QComboBox>("IDC_LETTER_CASE");
    for (const int index : {0, 1}) {
      list->setCurrentIndex(index);
      list->showPopup();
      QWidget* popup = list->view()->window();
      QTRY_VERIFY(popup->isVisible());
      const int fieldBottom = list->mapToGlobal(QPoint(0, list->height())).y();
      QVERIFY2(popup->geometry().top() >= fieldBottom - 1,
               qPrintable(QStringLiteral("%1 < %2").arg(popup->geometry().top()).arg(fieldBottom)));
      list->hidePopup();
      QTRY_VERIFY(!popup->isVisible());
    }
  }

  // Pasted texts past Qt's default limit of 32,767 characters are kept whole
  // in the variable and separator fields and reach the generator.
  void longPastesAreKeptWhole() {
    const QString variable = QString(40000, u'v') + QStringLiteral("{n}");
    const QString separator = QString(50000, u'-');
    auto paste = [](QWidget* widget, const QString& text) {
      QApplication::clipboard()->setText(text);
      widget->setFocus();
      QTest::keyClick(KeyTarget(widget), Qt::Key_V, Qt::ControlModifier);
    };
    paste(Template(), "<" + variable + ">");
    QTest::mouseClick(Control<QRadioButton>("IDC_SEP_CUSTOM"), Qt::LeftButton);
    for (const auto& [name, text] : {std::pair{"IDC_VARIABLE", variable}, std::pair{"IDC_SEPARATOR", separator}}) {
      paste(Edit(name), text);
      QCOMPARE(Edit(name)->text().size(), text.size());
    }
    Type(Edit("IDC_START"), "1");
    Type(Edit("IDC_END"), "2");
    Generate();
    QVERIFY(services->prompts.empty());
    QCOMPARE(PaneText(Result()), QStringLiteral("<1>") + separator + QStringLiteral("<2>"));
  }

  // Width 60 with padding: the range prompt, then the result is still
  // generated (the width is held to 50).
  void widthPrompts_data() {
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<int>("padTo");
    // clang-format off
    QTest::newRow("above the range") << "60" << "请输入一个 0 至 50 之间的整数。" << 50;
    QTest::newRow("not a number") << "x" << "请输入一个整数。" << 1;
    // clang-format on
  }
  void widthPrompts() {
    QFETCH(QString, width);
    QFETCH(QString, prompt);
    QFETCH(int, padTo);
    Fill("{n}", "{n}", "7", "7");
    QTest::mouseClick(Control<QCheckBox>("IDC_PAD_DIGITS"), Qt::LeftButton);
    Edit("IDC_DIGIT_WIDTH")->setEnabled(true);
    Edit("IDC_DIGIT_WIDTH")->setText(width);
    Generate();
    QCOMPARE(services->prompts.size(), size_t{1});
    QCOMPARE(services->prompts[0].text, prompt);
    QCOMPARE(services->prompts[0].caption, QCoreApplication::applicationName());
    QCOMPARE(services->prompts[0].icon, MessageIcon::Exclamation);
    QCOMPARE(QApplication::focusWidget(), Edit("IDC_DIGIT_WIDTH"));
    QCOMPARE(PaneText(Result()), QString(padTo - 1, u'0') + "7");
    // Rewritten from the field: 60 was stored, nothing was read from "x".
    QCOMPARE(Edit("IDC_DIGIT_WIDTH")->text(), QString::number(width == "x" ? 1 : 60));
  }

  // Characters beyond the Basic Multilingual Plane arrive as key events with
  // a surrogate pair (compose sequences, on-screen keyboards); both panes
  // take them, as the one-line fields do, and Backspace removes a pair whole.
  void keysBeyondTheBmpLandInPanes() {
    const QString typed = QStringLiteral("a\U00020000b\U0001F600c");
    for (TextPane* pane : {Template(), Result()}) {
      pane->setFocus();
      for (const char32_t c : typed.toUcs4()) {
        QTest::sendKeyEvent(QTest::Click, Editor(pane), Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
      }
      QCOMPARE(PaneText(pane), typed);
      QTest::keyClick(Editor(pane), Qt::Key_Left);
      QTest::keyClick(Editor(pane), Qt::Key_Backspace);
      QCOMPARE(PaneText(pane), QStringLiteral("a\U00020000bc"));
    }
    QLineEdit* variable = Edit("IDC_VARIABLE");
    variable->setFocus();
    for (const char32_t c : typed.toUcs4()) {
      QTest::sendKeyEvent(QTest::Click, variable, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
    }
    QCOMPARE(variable->text(), typed);
  }

  void chineseTemplateThroughInputMethod() {
    Template()->setFocus();
    Commit(Template(), QStringLiteral("编号"));
    QTest::keyClicks(Editor(Template()), "{n}");
    Commit(Edit("IDC_VARIABLE"), QStringLiteral("{n}"));
    Type(Edit("IDC_START"), "1");
    Type(Edit("IDC_END"), "2");
    Generate();
    QCOMPARE(PaneText(Result()), QStringLiteral("编号1\r\n编号2"));
    // The input method sees the current line only.
    Template()->setFocus();
    QTest::keyClick(Editor(Template()), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(Editor(Template())->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("编号{n}"));
    QCOMPARE(Editor(Template())->inputMethodQuery(Qt::ImCursorPosition).toInt(), 5);
  }

  void digitsOnlyFieldsRefuseTypedLetters() {
    Type(Edit("IDC_START"), "1a2");
    QCOMPARE(Edit("IDC_START")->text(), QStringLiteral("12"));
    Commit(Edit("IDC_END"), QStringLiteral("Ａ"));
    QCOMPARE(Edit("IDC_END")->text(), QString());
    // A full-width digit, as a Chinese input method types it, is a digit.
    Commit(Edit("IDC_END"), QStringLiteral("３"));
    QCOMPARE(Edit("IDC_END")->text(), QStringLiteral("3"));
  }

  void enterInTemplateInsertsCrLf() {
    Type(Template(), "A{n}");
    QTest::keyClick(Editor(Template()), Qt::Key_Return);
    QTest::keyClicks(Editor(Template()), "B");
    QCOMPARE(PaneText(Template()), QStringLiteral("A{n}\r\nB"));
    QVERIFY(!Ended());
    Type(Edit("IDC_VARIABLE"), "{n}");
    Type(Edit("IDC_START"), "1");
    Type(Edit("IDC_END"), "2");
    Generate();
    QCOMPARE(PaneText(Result()), QStringLiteral("A1\r\nB\r\nA2\r\nB"));
  }

  void tabInPanesMovesFocusCtrlTabInserts() {
    Template()->setFocus();
    QTest::keyClick(Editor(Template()), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(PaneText(Template()), QStringLiteral("\t"));
    QTest::keyClick(Editor(Template()), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Edit("IDC_VARIABLE"));
    QCOMPARE(PaneText(Template()), QStringLiteral("\t"));
  }

  void paneContextMenuInChinese() {
    QVERIFY(InstallQtTranslation(*qApp));
    Type(Template(), "ab");
    QStringList texts;
    QTimer::singleShot(0, this, [&] {
      QWidget* popup = QApplication::activePopupWidget();
      if (!popup) return;
      for (QAction* action : popup->actions()) {
        if (!action->isSeparator()) texts << action->text();
      }
      popup->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), Template()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(Editor(Template())->viewport(), &event);
    QCOMPARE(texts.size(), 7);
    for (const QString& text : texts)
      QVERIFY2(text.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")), qPrintable(text));
  }

  // The panes offer their text to assistive technology; the line index
  // behind it is built only when the text is first read that way.
  void panesOfferTheirTextToAccessibility() {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Editor(Result()));
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("结果"));
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text);
    const auto index = [this] { return Editor(Result())->SendScintilla(QsciScintillaBase::SCI_GETLINECHARACTERINDEX); };
    QCOMPARE(index(), long{QsciScintillaBase::SC_LINECHARACTERINDEX_NONE});
    Fill("No.{n}", "{n}", "1", "3");
    Generate();
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("No.1\r\nNo.2\r\nNo.3"));
    QCOMPARE(index(), long{QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16});
  }

  void enterInVariableEndsWindow() {
    Type(Edit("IDC_VARIABLE"), "v");
    Edit("IDC_VARIABLE")->setFocus();
    QTest::keyClick(Edit("IDC_VARIABLE"), Qt::Key_Return);
    QVERIFY(Ended());
    QCOMPARE(dlg->result(), int(QDialog::Accepted));
    QVERIFY(services->prompts.empty());
  }

  void enterWithBadWidthPromptsAndStays() {
    Edit("IDC_DIGIT_WIDTH")->setEnabled(true);  // a disabled field cannot take the focus in Qt
    Edit("IDC_DIGIT_WIDTH")->setText("99");
    Edit("IDC_VARIABLE")->setFocus();
    QTest::keyClick(Edit("IDC_VARIABLE"), Qt::Key_Return);
    QVERIFY(!Ended());
    QCOMPARE(PromptTexts(), QStringList{QStringLiteral("请输入一个 0 至 50 之间的整数。")});
    QCOMPARE(QApplication::focusWidget(), Edit("IDC_DIGIT_WIDTH"));
    QCOMPARE(Edit("IDC_DIGIT_WIDTH")->selectedText(), QStringLiteral("99"));
  }

  void enterOnFocusedButtonPressesIt() {
    Fill("x{n}", "{n}", "1", "1");
    auto* generate = Control<QPushButton>("IDC_GENERATE");
    generate->setFocus();
    QTest::keyClick(generate, Qt::Key_Return);
    QVERIFY(!Ended());
    QCOMPARE(PaneText(Result()), QStringLiteral("x1"));
  }

  void escapeEndsEvenWithInvalidWidth_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("one-line field") << "IDC_VARIABLE";
    QTest::newRow("button") << "IDC_GENERATE";
    QTest::newRow("template pane") << "IDC_TEMPLATE";
  }
  void escapeEndsEvenWithInvalidWidth() {
    QFETCH(QString, focus);
    Edit("IDC_DIGIT_WIDTH")->setText("99");
    QWidget* widget = Control(qPrintable(focus));
    widget->setFocus();
    QTest::keyClick(KeyTarget(widget), Qt::Key_Escape);
    QVERIFY(Ended());
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QVERIFY(services->prompts.empty());
  }

  // Every way of ending asks before losing an unsaved result; No keeps the
  // window, Yes ends it; an empty or saved result ends without a question.
  void unsavedResultQuestion_data() {
    QTest::addColumn<Ending>("how");
    QTest::newRow("escape") << Ending::Escape;
    QTest::newRow("close box") << Ending::CloseBox;
    QTest::newRow("enter") << Ending::Enter;
  }
  void unsavedResultQuestion() {
    QFETCH(Ending, how);
    auto end = [&] {
      Edit("IDC_VARIABLE")->setFocus();
      if (how == Ending::Escape) QTest::keyClick(Edit("IDC_VARIABLE"), Qt::Key_Escape);
      if (how == Ending::CloseBox) dlg->close();
      if (how == Ending::Enter) QTest::keyClick(Edit("IDC_VARIABLE"), Qt::Key_Return);
    };
    Fill("x{n}", "{n}", "1", "3");
    Generate();
    services->AnswerNext(false);
    end();
    QVERIFY(!Ended());
    QCOMPARE(services->prompts.size(), size_t{1});
    QCOMPARE(services->prompts[0].text, QStringLiteral("结果尚未保存，确定要退出吗？"));
    QVERIFY(services->prompts[0].question);
    services->AnswerNext(true);
    end();
    QVERIFY(Ended());
    QCOMPARE(services->prompts.size(), size_t{2});
  }

  void resultEditedByHandCountsAsUnsaved() {
    Type(Result(), "typed");
    QVERIFY(dlg->HasUnsavedResult());
    Result()->setFocus();
    QTest::keyClick(Editor(Result()), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Editor(Result()), Qt::Key_Delete);
    QVERIFY(!dlg->HasUnsavedResult());  // an empty pane loses nothing
    QTest::keyClick(Edit("IDC_VARIABLE"), Qt::Key_Escape);
    QVERIFY(Ended());
    QVERIFY(services->prompts.empty());
  }

  void savedResultEndsWithoutQuestion() {
    Fill("x{n}", "{n}", "1", "3");
    Generate();
    dlg->ReadForm();
    dlg->MarkResultSaved();
    QVERIFY(!dlg->HasUnsavedResult());
    Type(Result(), "more");
    QVERIFY(dlg->HasUnsavedResult());
    dlg->MarkResultSaved();
    QTest::keyClick(Edit("IDC_VARIABLE"), Qt::Key_Escape);
    QVERIFY(Ended());
    QVERIFY(services->prompts.empty());
  }

  // Generate is one undo step of the result: Ctrl+Z brings back the result
  // it replaced exactly as it was, hand edits included, and Ctrl+Y the new
  // one; the form reads whichever the pane shows.
  void generateIsUndoable_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("separator");  // empty for the line break
    QTest::newRow("five lines") << "No.{n}"
                                << "5" << QString();
    QTest::newRow("one long line, shown with display breaks") << "#{n}"
                                                              << "20000"
                                                              << ", ";
  }
  void generateIsUndoable() {
    QFETCH(QString, templ);
    QFETCH(QString, end);
    QFETCH(QString, separator);
    if (!separator.isEmpty()) {
      Click("IDC_SEP_CUSTOM");
      Type(Edit("IDC_SEPARATOR"), separator);
    }
    Fill(templ, "{n}", "1", end);
    Generate();
    Result()->setFocus();
    QTest::keyClick(Editor(Result()), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Editor(Result()), " my precious hand edit");
    const QString edited = PaneText(Result());
    QVERIFY(edited.endsWith(QStringLiteral(" my precious hand edit")));

    Edit("IDC_END")->setText("2");
    Generate();
    const QString generated = PaneText(Result());
    QVERIFY(!generated.contains(QStringLiteral("precious")));
    Result()->setFocus();
    QTest::keyClick(Editor(Result()), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(PaneText(Result()), edited);
    dlg->ReadForm();
    dlg->WriteForm();
    QCOMPARE(QString::fromStdU16String(dlg->ResultField()), edited);
    QVERIFY(dlg->HasUnsavedResult());
    QTest::keyClick(Editor(Result()), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(PaneText(Result()), generated);
    QTest::keyClick(Editor(Result()), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(Editor(Result()), Qt::Key_Z, Qt::ControlModifier);  // the typing itself
    QVERIFY(!PaneText(Result()).contains(QStringLiteral("precious")));
    QCOMPARE(PromptTexts(), QStringList());
  }

  // At the window's bound: the replaced result is kept for undo only while
  // it fits beside the new one (the new one's footprint, 6 x bytes for
  // ASCII, and 3 x the kept one's bytes), the replaced one as the pane holds
  // it, hand edits included. Beyond that Generate replaces it for good. The
  // old result is "No.1" .. "No.5" (28 bytes), the new one "No.1" .. "No.9"
  // (52 bytes), which alone fits every bound below.
  void generateUndoAtTheBound_data() {
    QTest::addColumn<qulonglong>("bound");
    QTest::addColumn<QString>("typed");  // at the end of the old result
    QTest::addColumn<bool>("kept");
    QTest::newRow("both fit exactly") << qulonglong{6 * 52 + 3 * 28} << QString() << true;
    QTest::newRow("one byte over") << qulonglong{6 * 52 + 3 * 28 - 1} << QString() << false;
    QTest::newRow("a hand edit takes the old result over")
        << qulonglong{6 * 52 + 3 * (28 + 5)} << QStringLiteral(" more edits") << false;
    QTest::newRow("the hand edit fits too")
        << qulonglong{6 * 52 + 3 * (28 + 11)} << QStringLiteral(" more edits") << true;
  }
  void generateUndoAtTheBound() {
    QFETCH(qulonglong, bound);
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    QVERIFY(OpenWindow(bound));
    Fill("No.{n}", "{n}", "1", "5");
    Generate();
    QCOMPARE(Result()->Utf8Size(), uint64_t{28});
    Result()->setFocus();
    QTest::keyClick(Editor(Result()), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Editor(Result()), typed);
    const QString old = PaneText(Result());

    Edit("IDC_END")->setText("9");
    Generate();
    const QString generated = PaneText(Result());
    QCOMPARE(Result()->Utf8Size(), uint64_t{52});
    Result()->setFocus();
    QTest::keyClick(Editor(Result()), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(PaneText(Result()), kept ? old : generated);
    QTest::keyClick(Editor(Result()), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(PaneText(Result()), generated);
    dlg->ReadForm();
    QCOMPARE(QString::fromStdU16String(dlg->ResultField()), generated);
    QCOMPARE(PromptTexts(), QStringList());
  }

  // Undo reaches back through several Generates, each with its hand edits,
  // as far as the earlier results fit the window's bound beside the last
  // one (the oldest dropped first); redo walks forward again. Results of
  // "x{n}" for 1..3, 1..4, 1..5, 1..6: 10, 14, 18, 22 bytes, each with
  // " eN" (3 bytes) typed at its end.
  void undoAcrossGenerates_data() {
    QTest::addColumn<qulonglong>("bound");
    QTest::addColumn<int>("reached");  // the earliest result undo reaches; 0: the empty pane before them
    // The last result's footprint is 6 x 22; the three before it with their
    // edits take 3 x (13 + 17 + 21) = 153.
    QTest::newRow("all three earlier ones") << qulonglong{6 * 22 + 153} << 0;
    QTest::newRow("one byte short: the oldest dropped") << qulonglong{6 * 22 + 153 - 1} << 2;
    QTest::newRow("room for the last before only") << qulonglong{6 * 22 + 3 * 21} << 3;
    QTest::newRow("no room") << qulonglong{6 * 22} << 4;
  }
  void undoAcrossGenerates() {
    QFETCH(qulonglong, bound);
    QFETCH(int, reached);
    QVERIFY(OpenWindow(bound));
    QStringList generated;
    QStringList edited;
    for (int n = 1; n <= 4; ++n) {
      Edit("IDC_END")->setText(QString());
      if (n == 1) {
        Fill("x{n}", "{n}", "1", "3");
      } else {
        Type(Edit("IDC_END"), QString::number(n + 2));
      }
      Generate();
      generated << PaneText(Result());
      Result()->setFocus();
      QTest::keyClick(Editor(Result()), Qt::Key_End, Qt::ControlModifier);
      QTest::keyClicks(Editor(Result()), QStringLiteral(" e%1").arg(n));
      edited << PaneText(Result());
    }
    // Undo to the end, each text seen in turn: every result reached, edited
    // and then as generated, newest first.
    QStringList seen{PaneText(Result())};
    for (int step = 0; step < 20; ++step) {
      QTest::keyClick(Editor(Result()), Qt::Key_Z, Qt::ControlModifier);
      if (PaneText(Result()) != seen.last()) seen << PaneText(Result());
    }
    QStringList expected;
    for (int n = 4; n >= std::max(reached, 1); --n) expected << edited[n - 1] << generated[n - 1];
    if (reached == 0) expected << QString();
    qsizetype at = 0;
    for (const QString& text : expected) {
      at = seen.indexOf(text, at);
      QVERIFY2(at >= 0, qPrintable(QStringLiteral("not reached in order: ") + text));
    }
    QCOMPARE(seen.last(), expected.last());
    // Redo walks forward to the last result with its edit.
    for (int step = 0; step < 20; ++step) QTest::keyClick(Editor(Result()), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(PaneText(Result()), edited[3]);
    QCOMPARE(PromptTexts(), QStringList());
  }

  // Hand edits of the result are read back; CR LF and characters outside
  // the BMP survive the round trip.
  void resultEditsRoundTrip() {
    Fill("x{n}", "{n}", "1", "2");
    Generate();
    Result()->setFocus();
    QTest::keyClick(Editor(Result()), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(Editor(Result()), Qt::Key_Return);
    Commit(Result(), QStringLiteral("😀末"));
    dlg->ReadForm();
    dlg->WriteForm();
    QCOMPARE(PaneText(Result()), QStringLiteral("x1\r\nx2\r\n😀末"));
    QCOMPARE(QString::fromStdU16String(dlg->ResultField()), QStringLiteral("x1\r\nx2\r\n😀末"));
  }

  // Editor-only commands have no keys; the pane edits like a plain field.
  void editorOnlyShortcutsRemoved_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("line duplicate") << int(Qt::Key_D) << int(Qt::ControlModifier);
    QTest::newRow("line cut") << int(Qt::Key_L) << int(Qt::ControlModifier);
    QTest::newRow("line delete") << int(Qt::Key_L) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("line transpose") << int(Qt::Key_T) << int(Qt::ControlModifier);
    QTest::newRow("lower case") << int(Qt::Key_U) << int(Qt::ControlModifier);
    QTest::newRow("zoom in") << int(Qt::Key_Plus) << int(Qt::ControlModifier);
    QTest::newRow("zoom out") << int(Qt::Key_Minus) << int(Qt::ControlModifier);
    QTest::newRow("overtype") << int(Qt::Key_Insert) << 0;
  }
  void editorOnlyShortcutsRemoved() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Type(Template(), "AB CD");
    QTest::keyClick(Editor(Template()), Qt::Key_Home);
    QTest::keyClick(Editor(Template()), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTest::keyClicks(Editor(Template()), "x");
    QCOMPARE(PaneText(Template()), QStringLiteral("xAB CD"));
    QCOMPARE(Editor(Template())->SendScintilla(QsciScintillaBase::SCI_GETZOOM), 0L);
  }

  // Alt+letter is left to the dialog's access keys (the end-to-end test
  // presses 生成(&G) with Alt+G from the template pane); it types nothing.
  void altKeysDoNotType() {
    Type(Template(), "x");
    QTest::keyClick(Editor(Template()), Qt::Key_G, Qt::AltModifier);
    QCOMPARE(PaneText(Template()), QStringLiteral("x"));
  }

  // An access key presses its button at once, as on Windows (Qt's own
  // animated click acts 100 ms later), and gives it the focus; pressed again
  // from there, it acts again.
  void accessKeyPressesAtOnce_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");
    QTest::newRow("Alt+G") << int(Qt::Key_G) << "IDC_GENERATE";
    QTest::newRow("Alt+S") << int(Qt::Key_S) << "IDC_SAVE";
  }
  void accessKeyPressesAtOnce() {
    QFETCH(int, key);
    QFETCH(QString, button);
    const bool generate = button == QLatin1String("IDC_GENERATE");
    Fill("x{n}", "{n}", "1", "3");
    auto* pushButton = Control<QPushButton>(qPrintable(button));
    int clicks = 0;
    connect(pushButton, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    QTest::keyClick(Editor(Template()), Qt::Key(key), Qt::AltModifier);
    QCOMPARE(clicks, 1);
    if (generate) {
      QCOMPARE(PaneText(Result()), QStringLiteral("x1\r\nx2\r\nx3"));
    } else {
      QCOMPARE(services->savePrompts.size(), size_t{1});  // cancelled
    }
    QCOMPARE(FocusedControl(), pushButton);
    QVERIFY(!pushButton->isDown());
    QTest::keyClick(pushButton, Qt::Key(key), Qt::AltModifier);
    QCOMPARE(clicks, 2);
    if (!generate) QCOMPARE(services->savePrompts.size(), size_t{2});
  }

  void usualEditKeysWork() {
    Type(Template(), "one two");
    QTest::keyClick(Editor(Template()), Qt::Key_Backspace, Qt::ControlModifier);  // delete the word before
    QTest::keyClick(Editor(Template()), Qt::Key_Z, Qt::ControlModifier);          // undo it
    QTest::keyClick(Editor(Template()), Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier);
    QTest::keyClick(Editor(Template()), Qt::Key_X, Qt::ControlModifier);  // cut "two"
    QTest::keyClick(Editor(Template()), Qt::Key_Home);
    QTest::keyClick(Editor(Template()), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(PaneText(Template()), QStringLiteral("twoone "));
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
