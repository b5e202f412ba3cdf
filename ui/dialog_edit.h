// A one-line edit field of the dialog, with the digits-only style: while it
// is set, typed characters other than 0-9 are refused (with a beep), as a
// Windows edit field with ES_NUMBER does. Pasted and programmatically set
// texts are not filtered, the same as there.
#pragma once

#include <QLineEdit>

class QInputMethodEvent;
class QKeyEvent;

namespace plenwick::ui {

class DialogEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit DialogEdit(QWidget* parent = nullptr);

  void SetDigitsOnly(bool digitsOnly) { m_bDigitsOnly = digitsOnly; }
  [[nodiscard]] bool IsDigitsOnly() const { return m_bDigitsOnly; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  [[nodiscard]] bool Refuses(const QString& typed) const;

  bool m_bDigitsOnly = false;
};

}  // namespace plenwick::ui
