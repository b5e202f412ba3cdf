// Builds a dialog's widgets from its template (dialog_template.h), as the
// Windows dialog manager builds a dialog from its resource: the dialog's
// object name, caption, font and fixed size, then every control in template
// order (which makes Qt's Tab order the template's), placed in dialog units,
// named by its id and enabled, shown and focusable as its style says. Radio
// buttons from one that begins a group up to the next group form a
// QButtonGroup whose ids are their indices; a push button numbered IDOK
// accepts the dialog.
#pragma once

#include <QWidget>

#include <utility>
#include <vector>

class QDialog;
class QIcon;

namespace plenwick::ui {

struct DialogTemplate;

// The numbered controls of a built dialog, for the dialog to keep in typed
// members.
class DialogControls {
 public:
  // The control `id` as the class the dialog uses it as; a control missing
  // from the template or made of another class ends the program, as the
  // template and the dialog's code disagree.
  template <typename T>
  [[nodiscard]] T* Get(int id) const {
    T* control = qobject_cast<T*>(Find(id));
    if (!control) qFatal("control %d missing from the template or of another class", id);
    return control;
  }

 private:
  friend DialogControls BuildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate, const QIcon& icon);
  [[nodiscard]] QWidget* Find(int id) const;

  std::vector<std::pair<int, QWidget*>> m_controls;  // in template order
};

// Builds `dialogTemplate` into `dialog`; icon controls show `icon`.
DialogControls BuildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate, const QIcon& icon);

}  // namespace plenwick::ui
