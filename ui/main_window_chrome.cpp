// The main window's own window menu and the About box. A Linux window
// manager draws its own title-bar menu, which a program cannot extend, so the
// window offers this menu on Alt+Space and on a right click on its
// background.
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>

#include "about_dialog.h"
#include "dialog_template.h"
#include "main_window.h"
#include "string_table.h"

namespace plenwick::ui {

void CPlenwickDlg::AddAboutItem() {
  m_menuSystem = new QMenu(this);
  m_menuSystem->setObjectName(QStringLiteral("system_menu"));
  const auto addCommand = [this](const QString& text, int id) {
    QAction* action = m_menuSystem->addAction(text);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { OnSysCommand(id); });
  };
  addCommand(QStringLiteral("最小化(&N)"), SC_MINIMIZE);
  addCommand(QStringLiteral("关闭(&C)"), SC_CLOSE);

  const QString about = LoadResourceString(IDS_ABOUT_ITEM);
  if (!about.isEmpty()) {
    m_menuSystem->addSeparator();
    addCommand(about, IDM_ABOUT);
  }

  auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
  connect(shortcut, &QShortcut::activated, this, [this] { ShowSystemMenu(mapToGlobal(QPoint(0, 0))); });
}

void CPlenwickDlg::ShowSystemMenu(const QPoint& globalPos) { m_menuSystem->popup(globalPos); }

void CPlenwickDlg::OnSysCommand(int nID) {
  switch (nID & 0xFFF0) {
    case IDM_ABOUT: {
      CAboutDlg about(m_hIcon, this);
      about.exec();
      break;
    }
    case SC_MINIMIZE:
      showMinimized();
      break;
    case SC_CLOSE:
      reject();  // the Cancel command
      break;
    default:
      break;
  }
}

void CPlenwickDlg::contextMenuEvent(QContextMenuEvent* event) {
  // Controls with menus of their own take their clicks; here arrive clicks on
  // the background, the labels and the frame.
  const QWidget* child = childAt(event->pos());
  for (const auto& [id, control] : m_items) {
    if (child && (child == control || control->isAncestorOf(child))) return;
  }
  ShowSystemMenu(event->globalPos());
}

}  // namespace plenwick::ui
