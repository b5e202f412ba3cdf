/*
 * Builds the About box from its template, showing `icon` in the box and as the window icon, with
 * only title-bar window buttons.
 */
#include "ui/about_dialog.h"

#include <QIcon>

#include "ui/dialog_builder.h"
#include "ui/dialog_template.h"

namespace plenwick::ui {

CAboutDlg::CAboutDlg(const QIcon& icon, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  BuildDialog(*this, AboutDialogTemplate(), icon);
  setWindowIcon(icon);
}

}  // namespace plenwick::ui
