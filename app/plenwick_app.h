// The application object: prepares the platform, runs the main window
// modally and ends the program when it closes.
#pragma once

#include <QApplication>

namespace plenwick::ui {

class CPlenwickApp : public QApplication {
  Q_OBJECT

 public:
  CPlenwickApp(int& argc, char** argv);
  ~CPlenwickApp() override;

  // Start-up and the modal run of the main window. Returns the program's
  // exit status, which does not depend on how the window ended.
  int InitInstance();
};

}  // namespace plenwick::ui
