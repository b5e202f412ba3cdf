#include "app/plenwick_app.h"

#include <QSessionManager>

#include <csignal>

#include "plenwick_version.h"
#include "ui/dialog_template.h"
#include "ui/main_window.h"
#include "ui/translation.h"
#include "ui/window_services.h"

namespace plenwick::ui {

CPlenwickApp::CPlenwickApp(int& argc, char** argv) : QApplication(argc, argv) {}

CPlenwickApp::~CPlenwickApp() = default;

int CPlenwickApp::InitInstance() {
  // A pipe whose reader has gone (a Save to a FIFO, a clipboard or
  // drag-and-drop transfer to a program that quit) fails the write that
  // meets it with EPIPE; it must not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  // The text panes and the standard controls need no loading here.
  InstallQtTranslation(*this);

  // Restart support: ask the session manager to start the program again
  // with the session; no state is saved or recovered.
  connect(this, &QGuiApplication::saveStateRequest, this,
          [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartIfRunning); });

  // The per-user settings root is named; nothing is ever stored under it.
  setOrganizationName(QStringLiteral("应用程序向导生成的本地应用程序"));
  setApplicationVersion(QStringLiteral(PLENWICK_VERSION));
  // Ties the window to the installed launcher entry and its icon.
  setDesktopFileName(QStringLiteral("org.plenwick.Plenwick"));

  setFont(DialogFont(MainDialogTemplate()));

  QtWindowServices services;
  CPlenwickDlg dialog(services);
  dialog.exec();  // how it ended does not matter
  return 0;
}

}  // namespace plenwick::ui
