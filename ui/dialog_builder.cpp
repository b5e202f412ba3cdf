#include "ui/dialog_builder.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcutEvent>

#include <algorithm>

#include "ui/dialog_edit.h"
#include "ui/dialog_template.h"
#include "ui/text_pane.h"

namespace plenwick::ui {
namespace {

// A push button whose access key (Alt+G) presses it at once, as a dialog's
// access key does on Windows, instead of Qt's animated click, which shows the
// button down for 100 ms before it acts. It is shown down while its command
// runs.
class DialogButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return QPushButton::event(event);
    setFocus(Qt::ShortcutFocusReason);
    if (!static_cast<QShortcutEvent*>(event)->isAmbiguous()) {
      setDown(true);
      repaint();
      setDown(false);
      click();
    }
    return true;
  }
};

// The dialogs' own touches on the style:
//   - check boxes and radio buttons with the gap between box and text that
//     Windows leaves (about 3 px at 96 dpi) instead of Qt's 6 px: "数字宽度："
//     has only 42 dialog units, which the wider gap fills to the edge;
//   - a drop-down list drops below its field instead of opening over it as
//     a menu centred on the current item.
class DialogControlStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_CheckBoxLabelSpacing || metric == PM_RadioButtonLabelSpacing) return 3;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// A radio button of a group that is one tab stop: the group's checked
// button takes Tab, the others a click only. Qt moves the tab stop to a
// button of a group that takes the focus. Left and Right move the focus and
// the check to the button on that side (Qt's own, by place); Up and Down,
// which Qt moves only to a button above or below, move them to the previous
// and the next button of the group, round, as on Linux desktops and in Qt's
// own dialogs.
class GroupRadio : public QRadioButton {
 public:
  GroupRadio(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) TakeTabStop();
    });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool up = event->key() == Qt::Key_Up;
    if (!group() || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier ||
        (!up && event->key() != Qt::Key_Down)) {
      QRadioButton::keyPressEvent(event);
      return;
    }
    const QList<QAbstractButton*> buttons = group()->buttons();
    const qsizetype count = buttons.size();
    const qsizetype here = buttons.indexOf(this);
    for (qsizetype step = 1; step < count; ++step) {
      QAbstractButton* next = buttons[((up ? here - step : here + step) % count + count) % count];
      if (!next->isEnabled() || !next->isVisible()) continue;
      next->setFocus(Qt::OtherFocusReason);
      next->click();  // checks it and runs the group's handler, as a click does
      break;
    }
    event->accept();
  }

 private:
  void TakeTabStop() {
    if (!group()) return;
    for (QAbstractButton* button : group()->buttons()) {
      button->setFocusPolicy(button == this ? Qt::StrongFocus : Qt::ClickFocus);
    }
  }
};

// Widgets do not own their style, and a dialog's children are deleted in
// the order they were made, so the style lives with the application.
QStyle* DialogControlStyleInstance() {
  static QPointer<DialogControlStyle> style;
  if (!style) {
    style = new DialogControlStyle;
    style->setParent(qApp);
  }
  return style;
}

// The widget of one control, styled and set up as its kind and style say;
// `place` in pixels.
QWidget* MakeControl(QDialog& dialog, const ControlTemplate& control, const QRect& place, const QIcon& icon) {
  const QString text = TemplateText(control.text);
  switch (control.kind) {
    case ControlKind::Label: {
      // Ampersands show as they are: a plain label has no access keys.
      auto* label = new QLabel(text, &dialog);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::TextPane: {
      return new TextPane(control.style & kWordWrap ? TextPane::Wrap::Word : TextPane::Wrap::None,
                          control.style & kSunken ? TextPane::Frame::Sunken : TextPane::Frame::Plain, &dialog);
    }
    case ControlKind::Edit: {
      auto* edit = new DialogEdit(&dialog);
      edit->SetDigitsOnly(control.style & kDigitsOnly);
      return edit;
    }
    case ControlKind::PushButton: {
      auto* button = new DialogButton(text, &dialog);
      // Enter presses the default button; without one, it is the OK command
      // or presses the focused button, never the button that last had the
      // focus.
      const bool isDefault = control.style & kDefault;
      button->setAutoDefault(isDefault);
      button->setDefault(isDefault);
      if (control.id == IDOK) QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
      return button;
    }
    case ControlKind::RadioButton: {
      auto* radio = new GroupRadio(text, &dialog);
      radio->setStyle(DialogControlStyleInstance());
      return radio;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(text, &dialog);
      box->setStyle(DialogControlStyleInstance());
      return box;
    }
    case ControlKind::DropDownList: {
      auto* combo = new QComboBox(&dialog);
      combo->addItems(text.split(u'\n'));
      combo->setStyle(DialogControlStyleInstance());
      return combo;
    }
    case ControlKind::Icon: {
      auto* picture = new QLabel(&dialog);
      picture->setPixmap(icon.pixmap(place.size()));
      return picture;
    }
    case ControlKind::EtchedFrame: {
      auto* frame = new QFrame(&dialog);
      frame->setFrameShape(QFrame::Box);
      frame->setFrameShadow(QFrame::Sunken);
      frame->setAttribute(Qt::WA_TransparentForMouseEvents);
      return frame;
    }
  }
  return nullptr;
}

// Tab stops keep their widget's own policy.
void SetFocusPolicy(QWidget* widget, const ControlTemplate& control) {
  // A radio group's tab stop is its checked button (GroupRadio).
  if (control.kind != ControlKind::RadioButton && !(control.style & kTabStop)) {
    widget->setFocusPolicy(Qt::NoFocus);
  }
}

}  // namespace

QWidget* DialogControls::Find(int id) const {
  const auto it =
      std::find_if(m_controls.begin(), m_controls.end(), [id](const auto& entry) { return entry.first == id; });
  return it == m_controls.end() ? nullptr : it->second;
}

DialogControls BuildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate, const QIcon& icon) {
  dialog.setObjectName(QLatin1String(dialogTemplate.objectName));
  dialog.setWindowTitle(TemplateText(dialogTemplate.caption));
  dialog.setFont(DialogFont(dialogTemplate));
  const DialogBaseUnits units = BaseUnitsOf(dialog.font());
  dialog.setFixedSize(MapDialogSize(dialogTemplate.size, units));

  DialogControls built;
  QButtonGroup* radioGroup = nullptr;  // of the running group of radios
  for (const ControlTemplate& control : dialogTemplate.controls) {
    QRect place = MapDialogRect(control.place, units);
    QWidget* widget = MakeControl(dialog, control, place, icon);
    if (control.style & kGroup) radioGroup = nullptr;
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
      if (!radioGroup) radioGroup = new QButtonGroup(&dialog);
      radioGroup->addButton(radio, static_cast<int>(radioGroup->buttons().size()));
    }
    SetFocusPolicy(widget, control);
    widget->setObjectName(QLatin1String(control.objectName));
    if (*control.accessibleName) widget->setAccessibleName(QString::fromUtf8(control.accessibleName));
    // A drop-down list's template height is its dropped height.
    if (control.kind == ControlKind::DropDownList) place.setHeight(widget->sizeHint().height());
    widget->setGeometry(place);
    widget->setEnabled(!(control.style & kDisabled));
    widget->setVisible(!(control.style & kHidden));
    if (control.kind == ControlKind::EtchedFrame) widget->lower();
    if (control.id != IDC_STATIC) built.m_controls.emplace_back(control.id, widget);
  }
  return built;
}

}  // namespace plenwick::ui
