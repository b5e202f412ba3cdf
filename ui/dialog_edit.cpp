#include "ui/dialog_edit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <limits>

#include "core/ascii.h"

namespace plenwick::ui {

// Qt cuts a field's text at 32,767 characters by default, silently, also
// when pasting; the generator takes texts of any length.
DialogEdit::DialogEdit(QWidget* parent) : QLineEdit(parent) { setMaxLength(std::numeric_limits<int>::max()); }

bool DialogEdit::Refuses(const QString& typed) const {
  if (!m_bDigitsOnly) return false;
  for (const QChar c : typed) {
    if (c.isPrint() && !IsAsciiDigit(c.unicode())) return true;
  }
  return false;
}

void DialogEdit::keyPressEvent(QKeyEvent* event) {
  // Shortcuts (Ctrl+V and the like) carry control characters, not printable
  // text, and pass.
  if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && Refuses(event->text())) {
    QApplication::beep();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void DialogEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (Refuses(event->commitString())) {
    QApplication::beep();
    QInputMethodEvent dropped(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&dropped);
    event->accept();
    return;
  }
  QLineEdit::inputMethodEvent(event);
}

}  // namespace plenwick::ui
