// The input method: committed line breaks made CR LF, and the surrounding
// text of the caret's line only.
#include <QInputMethodEvent>

#include <algorithm>

#include "ui/display_breaks.h"
#include "ui/pane_editor.h"

namespace plenwick::ui {

void PaneEditor::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  if (!commit.contains(u'\r') && !commit.contains(u'\n')) {
    QsciScintillaBase::inputMethodEvent(event);
    return;
  }
  // A committed line break becomes CR LF, as a typed one does.
  const QByteArray crLf = QByteArray::fromStdString(WithCrLf(commit.toStdString()));
  QInputMethodEvent converted(event->preeditString(), event->attributes());
  converted.setCommitString(QString::fromUtf8(crLf), event->replacementStart(), event->replacementLength());
  QsciScintillaBase::inputMethodEvent(&converted);
  event->setAccepted(converted.isAccepted());
}

QVariant PaneEditor::inputMethodQuery(Qt::InputMethodQuery query) const {
  // The editor answers with the whole paragraph, which in a result without
  // blank lines is the whole document. The current line is enough for an
  // input method; a very long line (a result joined by a custom separator is
  // one line) is cut to a window around the caret.
  switch (query) {
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor: break;
    default: return QsciScintillaBase::inputMethodQuery(query);
  }
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
  long lineStart = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  long lineEnd = SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
  constexpr long kWindow = 2048;  // bytes each side of the caret
  if (caret - lineStart > kWindow) {
    const long before = SendScintilla(SCI_POSITIONBEFORE, static_cast<unsigned long>(caret - kWindow));
    lineStart = SendScintilla(SCI_POSITIONAFTER, static_cast<unsigned long>(before));
  }
  if (lineEnd - caret > kWindow) {
    const long after = SendScintilla(SCI_POSITIONAFTER, static_cast<unsigned long>(caret + kWindow));
    lineEnd = SendScintilla(SCI_POSITIONBEFORE, static_cast<unsigned long>(after));
  }
  const long anchor = std::clamp(SendScintilla(SCI_GETANCHOR), lineStart, lineEnd);
  const QString before = QString::fromStdU16String(m_document.Utf16(lineStart, caret));
  switch (query) {
    case Qt::ImSurroundingText: return QString::fromStdU16String(m_document.Utf16(lineStart, lineEnd));
    case Qt::ImCursorPosition: return static_cast<int>(before.size());
    case Qt::ImAnchorPosition: return static_cast<int>(m_document.Utf16(lineStart, anchor).size());
    case Qt::ImCurrentSelection:
      return QString::fromStdU16String(m_document.Utf16(std::min(anchor, caret), std::max(anchor, caret)));
    case Qt::ImTextBeforeCursor: return before;
    case Qt::ImTextAfterCursor: return QString::fromStdU16String(m_document.Utf16(caret, lineEnd));
    default: return {};
  }
}

}  // namespace plenwick::ui
