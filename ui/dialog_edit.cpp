#include "ui/dialog_edit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <limits>

#include "core/ascii.h"
#include "ui/field_accessible.h"

namespace plenwick::ui {

// The fields' accessible interface is installed before the line edit is
// built: installed in the body, it came too late for the first field, which
// kept Qt's own. Qt cuts a field's text at 32,767 characters by default,
// silently, also when pasting; the generator takes texts of any length.
DialogEdit::DialogEdit(QWidget* parent) : QLineEdit((InstallFieldAccessibility(), parent)) {
  setMaxLength(std::numeric_limits<int>::max());
}

bool DialogEdit::Refuses(const QString& typed) const {
  if (!m_bDigitsOnly) return false;
  for (const QChar c : typed) {
    if (c.isPrint() && !IsAsciiDigit(AsciiForm(c.unicode()))) return true;
  }
  return false;
}

QString PastedText(QString text, bool trimmed) {
  const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
  if (trimmed) {
    const auto blank = [&isBreak](QChar c) { return c == u' ' || c == u'\t' || isBreak(c); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    text = text.mid(start, end - start);
  }
  const auto lineBreak = std::find_if(text.cbegin(), text.cend(), isBreak);
  text.truncate(lineBreak - text.cbegin());
  return text;
}

void DialogEdit::PasteFrom(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString text = PastedText(QApplication::clipboard()->text(mode), m_bDigitsOnly || m_bTrimsPastes);
  if (!text.isEmpty() || hasSelectedText()) insert(text);
}

void DialogEdit::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Paste) {
    PasteFrom(QClipboard::Clipboard);
    event->accept();
    return;
  }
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

void DialogEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection() && !isReadOnly()) {
    deselect();
    PasteFrom(QClipboard::Selection);
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void DialogEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  if (!menu) return;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Qt's Paste item (its text is Qt's own, in the loaded translation) is
  // rerouted to the cut paste.
  const QString pasteText = QCoreApplication::translate("QLineEdit", "&Paste");
  for (QAction* action : menu->actions()) {
    if (!action->text().startsWith(pasteText)) continue;
    action->setObjectName(QStringLiteral("edit-paste"));
    disconnect(action, &QAction::triggered, this, nullptr);
    connect(action, &QAction::triggered, this, [this] { PasteFrom(QClipboard::Clipboard); });
  }
  menu->popup(event->globalPos());
}

void DialogEdit::dropEvent(QDropEvent* event) {
  const QMimeData* source = event->mimeData();
  if (!source || !source->hasText()) {
    QLineEdit::dropEvent(event);
    return;
  }
  QMimeData cut;
  cut.setText(PastedText(source->text(), m_bDigitsOnly || m_bTrimsPastes));
  QDropEvent drop(event->position(), event->possibleActions(), &cut, event->buttons(), event->modifiers(),
                  event->type());
  drop.setDropAction(event->dropAction());
  QLineEdit::dropEvent(&drop);
  event->setDropAction(drop.dropAction());
  event->setAccepted(drop.isAccepted());
}

}  // namespace plenwick::ui
