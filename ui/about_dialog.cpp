#include "about_dialog.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "dialog_template.h"

namespace plenwick::ui {

CAboutDlg::CAboutDlg(const QIcon& icon, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  const DialogTemplate& dialog = AboutDialogTemplate();
  setObjectName(QStringLiteral("IDD_ABOUT"));
  setWindowTitle(TemplateText(dialog.caption));
  setFont(DialogFont(dialog));
  setWindowIcon(icon);
  const DialogBaseUnits units = BaseUnitsOf(font());
  setFixedSize(MapDialogSize(dialog.size, units));

  for (const ControlTemplate& control : dialog.controls) {
    QWidget* widget = nullptr;
    const QRect place = MapDialogRect(control.place, units);
    switch (control.kind) {
      case ControlKind::Icon: {
        auto* picture = new QLabel(this);
        picture->setPixmap(icon.pixmap(place.size()));
        widget = picture;
        break;
      }
      case ControlKind::Label: {
        // Ampersands show as they are: a plain label has no access keys.
        auto* label = new QLabel(TemplateText(control.text), this);
        label->setTextFormat(Qt::PlainText);
        widget = label;
        break;
      }
      case ControlKind::PushButton: {
        auto* button = new QPushButton(TemplateText(control.text), this);
        button->setDefault(control.style & kDefault);
        if (control.id == IDOK) connect(button, &QPushButton::clicked, this, &QDialog::accept);
        widget = button;
        break;
      }
      default:
        continue;  // the About template holds no other kinds
    }
    widget->setObjectName(QLatin1String(control.objectName));
    if (*control.accessibleName) widget->setAccessibleName(QString::fromUtf8(control.accessibleName));
    if (!(control.style & kTabStop)) widget->setFocusPolicy(Qt::NoFocus);
    widget->setGeometry(place);
  }
}

}  // namespace plenwick::ui
