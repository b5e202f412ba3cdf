#include "plenwick_app.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QSessionManager>
#include <QTranslator>

#include "dialog_template.h"
#include "main_window.h"
#include "window_services.h"

namespace plenwick::ui {

CPlenwickApp::CPlenwickApp(int& argc, char** argv) : QApplication(argc, argv) {}

CPlenwickApp::~CPlenwickApp() = default;

void CPlenwickApp::LoadQtTranslation() {
  // Qt's own texts (standard buttons, the file prompt) in the interface's
  // language, whatever the user's locale.
  m_translator = new QTranslator(this);
  if (m_translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(m_translator);
  }
}

int CPlenwickApp::InitInstance() {
  // The text panes and the standard controls need no loading here.
  LoadQtTranslation();

  // Restart support: ask the session manager to start the program again
  // with the session; no state is saved or recovered.
  connect(this, &QGuiApplication::saveStateRequest, this,
          [](QSessionManager& manager) { manager.setRestartHint(QSessionManager::RestartIfRunning); });

  // The per-user settings root is named; nothing is ever stored under it.
  setOrganizationName(QStringLiteral("应用程序向导生成的本地应用程序"));

  setFont(DialogFont(MainDialogTemplate()));

  QtWindowServices services;
  CPlenwickDlg dialog(services);
  dialog.exec();  // how it ended does not matter
  return 0;
}

}  // namespace plenwick::ui
