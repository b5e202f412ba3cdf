// The window menu and the About box, on the real window under the offscreen
// platform.
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "tests/ui/scripted_window_services.h"
#include "tests/ui/window_test_support.h"
#include "ui/about_dialog.h"
#include "ui/main_window.h"
#include "ui/text_pane.h"

using namespace plenwick::ui;
using namespace plenwick::ui::testing;

class ChromeTest : public QObject, protected WindowFixture<> {
  Q_OBJECT

 private:
  QMenu* Menu() { return Control<QMenu>("system_menu"); }
  // Finds an item by the id in its data, skipping separators; an unknown id aborts the whole run
  // through qFatal, so no return is needed after the loop.
  QAction* MenuItem(int id) {
    for (QAction* action : Menu()->actions()) {
      if (!action->isSeparator() && action->data().toInt() == id) return action;
    }
    qFatal("no menu item %d", id);
  }
  // Runs `inside` once the next modal window is up, then triggers `action`.
  void WithModal(QAction* action, const std::function<void(QWidget*)>& inside) {
    bool ran = false;
    // The zero-delay timer can only fire once an event loop runs, and the first one to run is the
    // modal window's own loop, started inside trigger(); the reference captures stay valid because
    // trigger() does not return until that window closes.
    QTimer::singleShot(0, this, [&] {
      // Comparing against dlg rules out the main window being taken for the new modal one.
      QWidget* modal = QApplication::activeModalWidget();
      QVERIFY(modal && modal != dlg.get());
      ran = true;
      // A failing QVERIFY above returns only from this lambda, so `ran` stays false and the check
      // after trigger() fails the test as well.
      inside(modal);
    });
    action->trigger();
    // Also fails when the action opened no modal window, since the timer then has not fired yet.
    QVERIFY(ran);
  }
  void Fill() { WindowFixture::Fill("No.{n}", "{n}", "1", "3"); }
  // The result pane's UTF-16 text as a QString, so whole results can be compared before and after
  // an action.
  QString ResultText() { return QString::fromStdU16String(Result()->Text()); }

 private slots:
  // Each slot below runs on a freshly opened window, which cleanup closes again.
  void init() { QVERIFY(OpenWindow()); }
  void cleanup() { CloseWindow(); }

  void menuEndsWithTheAboutItem() {
    QStringList texts;
    // Separators are written as "-" so the menu's order and separators can be compared in one
    // list.
    for (QAction* action : Menu()->actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(texts, (QStringList{QStringLiteral("最小化(&N)"), QStringLiteral("关闭(&C)"), QStringLiteral("-"),
                                 QStringLiteral("关于 Plenwick(&A)...")}));
    QCOMPARE(Menu()->actions().last()->data().toInt(), 16);
  }

  void menuOpensOnTheBackgroundOnly_data() {
    // `how` is either one word (alt-space, background, or a control to right-click) or a gesture
    // followed by the control it is aimed at.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Alt+Space") << "alt-space" << true;
    QTest::newRow("right click on the background") << "background" << true;
    QTest::newRow("right click on a label") << "static_variable" << true;
    QTest::newRow("right click on a button") << "IDC_GENERATE" << false;
    QTest::newRow("right click on the variable field") << "IDC_VARIABLE" << false;
    // Keys window managers leave alone, on controls without a menu of their own.
    QTest::newRow("Shift+F10 on a button") << "shift-f10 IDC_GENERATE" << true;
    QTest::newRow("Menu key on the check box") << "menu IDC_PAD_DIGITS" << true;
    QTest::newRow("Menu key on a clicked radio") << "menu IDC_KIND_DIGITS" << true;
    QTest::newRow("keyboard menu event on a button") << "keyboard-event IDC_SAVE" << true;
    // The fields' own menus keep their keys.
    QTest::newRow("Shift+F10 on the variable field") << "shift-f10 IDC_VARIABLE" << false;
    QTest::newRow("Menu key on the template pane") << "menu IDC_TEMPLATE" << false;
  }
  void menuOpensOnTheBackgroundOnly() {
    QFETCH(QString, how);
    QFETCH(bool, opens);
    // Two words select the keyboard branch; the first word names the gesture and the second the
    // control.
    const QStringList words = how.split(u' ');
    if (how == QLatin1String("alt-space")) {
      Edit("IDC_VARIABLE")->setFocus();
      QTest::keyClick(dlg->focusWidget(), Qt::Key_Space, Qt::AltModifier);
    } else if (words.size() == 2) {
      QWidget* control = Control(qPrintable(words[1]));
      // Only radio buttons are clicked before the gesture, to cover the checked radio of the
      // "clicked radio" row.
      if (qobject_cast<QRadioButton*>(control)) QTest::mouseClick(control, Qt::LeftButton);
      control->setFocus();
      if (words[0] == QLatin1String("keyboard-event")) {
        const QPoint local = control->rect().center();
        // Sends a keyboard-reason context menu event directly, without any key press.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, local, control->mapToGlobal(local));
        QApplication::sendEvent(control, &event);
      } else if (words[0] == QLatin1String("menu")) {
        QTest::keyClick(KeyTarget(control), Qt::Key_Menu);
      } else {
        QTest::keyClick(KeyTarget(control), Qt::Key_F10, Qt::ShiftModifier);
      }
    } else {
      // Below the separator label, left of the result pane: nothing but the dialog.
      QWidget* target = how == QLatin1String("background") ? dlg.get() : Control(qPrintable(how));
      const QPoint local = target == dlg.get() ? QPoint(4, 4) : target->rect().center();
      QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
      QApplication::sendEvent(target, &event);
    }
    // The menu may open only after queued events, so QTRY_VERIFY polls; a menu that should stay
    // shut cannot be waited for, so the test waits 50 ms and then checks once.
    if (opens) {
      QTRY_VERIFY(Menu()->isVisible());
    } else {
      QTest::qWait(50);
      QVERIFY(!Menu()->isVisible());
    }
    // Closes the menu so it is not left open after this row.
    Menu()->hide();
  }

  void aboutBoxOpensAndClosesLeavingTheFormAlone_data() {
    QTest::addColumn<QString>("close");
    QTest::newRow("OK clicked") << "click";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Escape") << "escape";
  }
  void aboutBoxOpensAndClosesLeavingTheFormAlone() {
    QFETCH(QString, close);
    Fill();
    Generate();
    const QString before = ResultText();
    QVERIFY(before.startsWith(QLatin1String("No.1")));
    // Stays -1 unless the About box emits finished; Escape should give Rejected, and OK or Enter
    // should give Accepted.
    int result = -1;
    WithModal(MenuItem(IDM_ABOUT), [&](QWidget* modal) {
      auto* about = qobject_cast<CAboutDlg*>(modal);
      QVERIFY(about);
      QCOMPARE(about->windowTitle(), QStringLiteral("关于 Plenwick"));
      QCOMPARE(FindControl<QLabel>(about, "static_version")->text(), QStringLiteral("Plenwick，0.1 版"));
      QVERIFY(!FindControl<QLabel>(about, "IDI_APP")->pixmap().isNull());
      auto* ok = FindControl<QPushButton>(about, "IDOK");
      QCOMPARE(ok->text(), QStringLiteral("确定"));
      // Connected before the close action, because finished is emitted while the box is being
      // closed.
      connect(about, &QDialog::finished, this, [&](int r) { result = r; });
      if (close == QLatin1String("click")) {
        QTest::mouseClick(ok, Qt::LeftButton);
      } else {
        QTest::keyClick(about, close == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Escape);
      }
    });
    QCOMPARE(result, close == QLatin1String("escape") ? int(QDialog::Rejected) : int(QDialog::Accepted));
    QVERIFY(dlg->isVisible());
    // The result and the start field must be exactly as they were before the box opened, and no
    // prompt may have been shown.
    QCOMPARE(ResultText(), before);
    QCOMPARE(Edit("IDC_START")->text(), QStringLiteral("1"));
    QVERIFY(services->prompts.empty());
  }

  void aboutTextsFitTheirPlaces() {
    // The box is only constructed and never run; each non-empty label's text must fit within that
    // label's own width.
    CAboutDlg about(QIcon(), dlg.get());
    for (QLabel* label : about.findChildren<QLabel*>()) {
      if (label->text().isEmpty()) continue;
      QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
    }
  }

  void closeFromTheMenuIsTheCancelCommand() {
    // Nothing unsaved: it ends at once, without a question.
    QAction* close = MenuItem(SC_CLOSE);
    close->trigger();
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
    QVERIFY(services->prompts.empty());

    // An unsaved result asks first; No keeps the window, Yes ends it.
    dlg->show();
    Fill();
    Generate();
    // Queues the answer to the next question; false stands for No, which keeps the window.
    services->AnswerNext(false);
    close->trigger();
    QVERIFY(dlg->isVisible());
    // Exactly one prompt is recorded after the first question, and it must be a question.
    QCOMPARE(services->prompts.size(), size_t{1});
    QVERIFY(services->prompts.back().question);
    services->AnswerNext(true);
    close->trigger();
    QVERIFY(!dlg->isVisible());
  }

  void minimiseFromTheMenu() {
    MenuItem(SC_MINIMIZE)->trigger();
    // QTRY_VERIFY, because the window may be minimised only after the event loop has run.
    QTRY_VERIFY(dlg->isMinimized());
  }
};

QTEST_MAIN(ChromeTest)
#include "chrome_test.moc"
