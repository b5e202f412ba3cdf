// A one-line edit field of the dialog, with the digits-only style: while it
// is set, typed characters other than 0-9 are refused (with a beep), as a
// Windows edit field with ES_NUMBER does. Pasted and programmatically set
// texts are not filtered, the same as there.
//
// A pasted or dropped text (Ctrl+V, Shift+Insert, the context menu, a middle
// click, a drop) goes in up to its first line break: a line break in a
// one-line field is invisible, and one at the end of a variable name would
// keep it from matching. In a digits-only field, and in a field that trims
// its pastes (the range bounds, also while they take letters), the spaces,
// tabs and line breaks around a pasted text are trimmed first, so that
// "1000\n" or " 1000" pastes 1000 and "\tcd\t" pastes cd.
// Example: PastedText("{n}\r\n", false) is "{n}".
//
// A digits-only field takes the full-width digits that Chinese input methods
// type in full-width mode (U+FF10 to U+FF19) as digits; the range filter
// turns them into their ASCII forms (AsciiForm()).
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
  // Pastes are trimmed whatever the digits-only style.
  void SetTrimsPastes(bool trims) { m_bTrimsPastes = trims; }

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
  bool m_bTrimsPastes = false;
};

// What a paste of `text` puts into a one-line field (see above).
[[nodiscard]] QString PastedText(QString text, bool trimmed);

// A full-width digit or Latin letter (U+FF10 to U+FF19, U+FF21 to U+FF3A,
// U+FF41 to U+FF5A) as its ASCII form; any other character as it is.
// Example: AsciiForm(u'１') is u'1'.
[[nodiscard]] constexpr char16_t AsciiForm(char16_t c) {
  const bool digit = c >= u'\uFF10' && c <= u'\uFF19';
  const bool capital = c >= u'\uFF21' && c <= u'\uFF3A';
  const bool small = c >= u'\uFF41' && c <= u'\uFF5A';
  return digit || capital || small ? static_cast<char16_t>(c - 0xFEE0) : c;
}

}  // namespace plenwick::ui
