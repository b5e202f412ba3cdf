// A one-line edit field of the dialog, with the digits-only style: while it
// is set, typed characters other than 0-9 are refused (with a beep), as a
// Windows edit field with ES_NUMBER does. Pasted and programmatically set
// texts are not filtered, the same as there.
//
// A pasted or dropped text (Ctrl+V, Shift+Insert, the context menu, a middle
// click, a drop) goes in up to its first line break: a line break in a
// one-line field is invisible, and one at the end of a variable name would
// keep it from matching. In a digits-only field the spaces and line breaks
// around a pasted number are trimmed first, so that "1000\n" or " 1000"
// pastes 1000. Example: PastedText("{n}\r\n", false) is "{n}".
#pragma once

#include <QClipboard>
#include <QLineEdit>

class QContextMenuEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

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
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  [[nodiscard]] bool Refuses(const QString& typed) const;
  // Pastes the clipboard's or the primary selection's text, cut as above.
  void PasteFrom(QClipboard::Mode mode);

  bool m_bDigitsOnly = false;
};

// What a paste of `text` puts into a one-line field (see above).
[[nodiscard]] QString PastedText(QString text, bool digitsOnly);

}  // namespace plenwick::ui
