// Chinese typed through a real input method (fcitx5 with Rime's pinyin) lands in
// every text control: the key presses go to the X server (xdotool), the input
// method turns them into a commit string, and the control must hold it where
// the caret was. Run by input_method_test.sh, which starts the input method.
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <optional>

#include "tests/ui/window_test_support.h"
#include "ui/text_pane.h"

using namespace plenwick::ui;
using namespace plenwick::ui::testing;

namespace {

// Runs a tool to its end while the window keeps handling events.
// Runs a tool to its end while the window keeps handling events; its output,
// or nothing when it failed.
std::optional<QString> Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForStarted(5000)) return std::nullopt;
  while (process.state() != QProcess::NotRunning) QTest::qWait(10);
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return std::nullopt;
  return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Switches the input method on for the focused control: fcitx5 learns of the
// control's focus over D-Bus, so it is asked until it reports itself active.
bool SwitchOn() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!Run(QStringLiteral("fcitx5-remote"), {QStringLiteral("-o")})) return false;
    if (Run(QStringLiteral("fcitx5-remote"), {}) == QStringLiteral("2")) return true;
    QTest::qWait(50);
  }
  return false;
}

QString TextOf(QWidget* widget) {
  if (auto* pane = qobject_cast<TextPane*>(widget)) return QString::fromStdU16String(pane->Text());
  return qobject_cast<QLineEdit*>(widget)->text();
}

}  // namespace

class InputMethodTest : public QObject, protected WindowFixture<> {
  Q_OBJECT

  // Focuses `widget`, switches the input method on for it and types the
  // pinyin "nihao" with a space, which commits its first candidate.
  void TypePinyin(QWidget* widget) {
    widget->setFocus();
    QTRY_VERIFY(widget->hasFocus());
    QVERIFY(SwitchOn());
    QVERIFY(Run(QStringLiteral("xdotool"),
                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), QStringLiteral("nihao")}));
    QVERIFY(Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")}));
    QVERIFY(Run(QStringLiteral("fcitx5-remote"), {QStringLiteral("-c")}));
  }

 private slots:
  // Rime finishes its start-up checks in the background after fcitx5 answers,
  // and keys typed meanwhile pass through unconverted. A throwaway field is
  // typed into until pinyin converts, so every row starts with the engine ready.
  void initTestCase() {
    if (qgetenv("QT_IM_MODULE") != "fcitx") QSKIP("run through input_method_test.sh, which starts fcitx5");
    QLineEdit field;
    field.show();
    field.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&field));
    const QDeadlineTimer deadline(30000);
    for (;;) {
      field.clear();
      TypePinyin(&field);
      if (QTest::currentTestFailed()) return;
      if (QTest::qWaitFor([&] { return field.text() == QStringLiteral("你好"); }, 2000)) break;
      QVERIFY2(!deadline.hasExpired(), qPrintable(QStringLiteral("pinyin never converted: ") + field.text()));
    }
  }
  void init() { QVERIFY(OpenWindow()); }
  void cleanup() { CloseWindow(); }

  void commitsLandAtTheCaret_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("before");
    // clang-format off
    QTest::newRow("template pane") << "IDC_TEMPLATE" << "No.{n} ";
    QTest::newRow("variable field") << "IDC_VARIABLE" << "{n}";
    // clang-format on
  }
  void commitsLandAtTheCaret() {
    QFETCH(QString, control);
    QFETCH(QString, before);
    QWidget* widget = Control(control.toLatin1().constData());
    Type(widget, before);
    TypePinyin(widget);
    QTRY_COMPARE(TextOf(widget), before + QStringLiteral("你好"));
  }

  void commitLandsAtTheEndOfALargeResult() {
    Fill("No.{n}", "{n}", "1", "1000000");
    Generate();
    TextPane* result = Result();
    result->setFocus();
    Editor(result)->MoveCaretToEnd();
    const QString generated = TextOf(result);
    QVERIFY(generated.endsWith(QStringLiteral("\r\nNo.1000000")));
    TypePinyin(result);
    QTRY_COMPARE(TextOf(result), generated + QStringLiteral("你好"));
  }
};

QTEST_MAIN(InputMethodTest)
#include "input_method_test.moc"
