// The About box: the program's icon, name, version and a notice line.
#pragma once

#include <QDialog>

namespace plenwick::ui {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  // Built on IDD_ABOUT, over `parent`; OK, Enter and Escape end it.
  CAboutDlg(const QIcon& icon, QWidget* parent);
};

}  // namespace plenwick::ui
