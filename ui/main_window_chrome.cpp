// The main window's own window menu and the About box. A Linux window
// manager draws its own title-bar menu, which a program cannot extend, so the
// window offers this menu on Alt+Space, on a right click on its background,
// and on Shift+F10 or the Menu key while the focused control has no menu of
// its own: many window managers take Alt+Space for their menu.
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>

#include "ui/about_dialog.h"
#include "ui/dialog_template.h"
#include "ui/main_window.h"
#include "ui/string_table.h"
#include "ui/text_pane.h"
#include "ui/window_texts.h"

namespace plenwick::ui {

namespace {

// An item that carries its command id, as the items of a system menu do.
QAction* AddCommand(QMenu* menu, const QString& text, SystemCommand id) {
  QAction* action = menu->addAction(text);
  action->setData(id);
  return action;
}

}  // namespace

void CPlenwickDlg::CreateSystemMenu() {
  m_menuSystem = new QMenu(this);
  m_menuSystem->setObjectName(QStringLiteral("system_menu"));
  connect(AddCommand(m_menuSystem, Text(texts::kMinimizeItem), SC_MINIMIZE), &QAction::triggered, this,
          &CPlenwickDlg::showMinimized);
  // The Cancel command.
  connect(AddCommand(m_menuSystem, Text(texts::kCloseItem), SC_CLOSE), &QAction::triggered, this,
          &CPlenwickDlg::reject);
  const QString about = LoadResourceString(IDS_ABOUT_ITEM);
  if (!about.isEmpty()) {
    m_menuSystem->addSeparator();
    connect(AddCommand(m_menuSystem, about, IDM_ABOUT), &QAction::triggered, this, &CPlenwickDlg::OnAbout);
  }

  auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(shortcut, &QShortcut::activated, this, &CPlenwickDlg::ShowSystemMenu);
}

void CPlenwickDlg::ShowSystemMenuAt(const QPoint& globalPos) { m_menuSystem->popup(globalPos); }

void CPlenwickDlg::ShowSystemMenu() { ShowSystemMenuAt(mapToGlobal(QPoint(0, 0))); }

bool CPlenwickDlg::IsMenuKey(const QKeyEvent& event) {
  return (event.key() == Qt::Key_Menu && event.modifiers() == Qt::NoModifier) ||
         (event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier);
}

// The fields and panes have edit menus of their own: the keys stay theirs.
bool CPlenwickDlg::FocusHasOwnMenu() const {
  const QWidget* focus = focusWidget();
  return qobject_cast<const QLineEdit*>(focus) || TextPane::Of(focus) != nullptr;
}

void CPlenwickDlg::OnAbout() {
  CAboutDlg about(m_hIcon, this);
  about.exec();
}

void CPlenwickDlg::contextMenuEvent(QContextMenuEvent* event) {
  // From the keyboard, the event reaches the window only when the focused
  // control has no menu of its own.
  if (event->reason() == QContextMenuEvent::Keyboard) {
    ShowSystemMenu();
    return;
  }
  // Here arrive clicks on the background, the labels and the frame (which
  // lets them through to the background), and clicks that controls without a
  // menu of their own pass on: those stay with the control.
  const QWidget* child = childAt(event->pos());
  if (child && !qobject_cast<const QLabel*>(child)) return;
  ShowSystemMenuAt(event->globalPos());
}

}  // namespace plenwick::ui
