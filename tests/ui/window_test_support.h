// Helpers shared by the window tests: finding controls, typing as a user
// does, and showing the window.
#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include <cstdint>
#include <memory>

#include "tests/ui/scripted_window_services.h"
#include "tests/ui/text_pane_test_api.h"
#include "ui/dialog_edit.h"
#include "ui/main_window.h"
#include "ui/text_pane.h"

namespace plenwick::ui::testing {

// The child named `name` (a control's id, such as "IDC_START"); a missing
// control ends the run, since every later step would be meaningless.
template <typename T = QWidget>
T* FindControl(const QObject* root, const char* name) {
  T* child = root->findChild<T*>(QLatin1String(name));
  if (!child) qFatal("no control %s", name);
  return child;
}

// The editor inside a text pane.
inline PaneEditor* Editor(const TextPane* pane) { return TextPaneTestApi::Editor(pane); }

// The widget that takes a control's keys: its focus proxy (a text pane's
// editor) or the control itself.
inline QWidget* KeyTarget(QWidget* control) { return control->focusProxy() ? control->focusProxy() : control; }

// The control that has the focus: the focus widget, or the control (a text
// pane) whose focus proxy it is.
inline QWidget* FocusedControl() {
  QWidget* focus = QApplication::focusWidget();
  QWidget* parent = focus ? focus->parentWidget() : nullptr;
  return parent && parent->focusProxy() == focus ? parent : focus;
}

// Commits text as an input method does (QTest cannot type non-ASCII keys).
inline void Commit(QWidget* widget, const QString& text) {
  QInputMethodEvent event;
  event.setCommitString(text);
  QApplication::sendEvent(KeyTarget(widget), &event);
}

// Types into a control as a user does: ASCII as keys, other text as an input
// method commits it, "\n" as the Enter key.
inline void Type(QWidget* control, const QString& text) {
  control->setFocus();
  QWidget* widget = KeyTarget(control);
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) QTest::keyClick(widget, Qt::Key_Return);
    bool ascii = true;
    for (const QChar c : lines[i]) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
      QTest::keyClicks(widget, lines[i]);
    } else {
      Commit(widget, lines[i]);
    }
  }
}

// Shows a window and waits until it is active, as it is for a user.
[[nodiscard]] inline bool ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  return QTest::qWaitForWindowActive(window);
}

// A fresh main window over fresh services for each test function: call
// OpenWindow() from init() and CloseWindow() from cleanup().
template <typename Services = ScriptedWindowServices>
class WindowFixture {
 protected:
  [[nodiscard]] bool OpenWindow(uint64_t resultBound = kMaxResultFootprint) {
    dlg.reset();
    services = std::make_unique<Services>();
    dlg = std::make_unique<CPlenwickDlg>(*services, nullptr, resultBound);
    return ShowActive(dlg.get());
  }
  void CloseWindow() {
    dlg.reset();
    services.reset();
  }
  template <typename T = QWidget>
  T* Control(const char* name) {
    return FindControl<T>(dlg.get(), name);
  }
  TextPane* Template() { return Control<TextPane>("IDC_TEMPLATE"); }
  TextPane* Result() { return Control<TextPane>("IDC_RESULT"); }
  DialogEdit* Edit(const char* name) { return Control<DialogEdit>(name); }
  void Click(const char* name) { QTest::mouseClick(Control(name), Qt::LeftButton); }
  void Generate() { Click("IDC_GENERATE"); }
  // Fills the form by typing, as a user does; the digit fields are typed too.
  void Fill(const QString& templ, const QString& variable, const QString& start, const QString& end) {
    Type(Template(), templ);
    Type(Edit("IDC_VARIABLE"), variable);
    Type(Edit("IDC_START"), start);
    Type(Edit("IDC_END"), end);
  }

  std::unique_ptr<Services> services;
  std::unique_ptr<CPlenwickDlg> dlg;
};

// A pane's text as the clipboard, the primary selection and a drag give it
// to other programs: CR LF as LF, the platform's line break.
inline QString AsOffered(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

inline QStringList PromptTexts(const ScriptedWindowServices& services) {
  QStringList texts;
  for (const auto& prompt : services.prompts) texts << prompt.text;
  return texts;
}

}  // namespace plenwick::ui::testing
