// Text arriving in the pane from a clipboard, the primary selection or a
// drag: read as UTF-8 (the pane's own offer without a conversion) and
// inserted through the document, which gives it CR LF line breaks and
// display breaks.
#include <QDropEvent>
#include <QMimeData>

#include "ui/pane_editor.h"
#include "ui/pane_mime_data.h"

namespace plenwick::ui {

QByteArray PaneEditor::SourceUtf8(const QMimeData* source) const {
  if (const auto* own = dynamic_cast<const Utf8MimeData*>(source)) return own->Bytes();
  if (!source || !source->hasText()) return {};
  bool rectangular = false;
  return QsciScintillaBase::fromMimeData(source, rectangular);
}

void PaneEditor::InsertUtf8(QByteArray bytes) {
  const long start = SendScintilla(SCI_GETSELECTIONSTART);
  const long end = m_document.Replace(start, SendScintilla(SCI_GETSELECTIONEND), std::move(bytes));
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(end));
}

QMimeData* PaneEditor::toMimeData(const QByteArray&, bool) const { return new Utf8MimeData(this); }

QByteArray PaneEditor::fromMimeData(const QMimeData* source, bool& rectangular) const {
  rectangular = false;
  return SourceUtf8(source);
}

void PaneEditor::dropEvent(QDropEvent* event) {
  // The editor inserts a drop with its line breaks made CR LF, and selects
  // it; its lines then get their display breaks, in the same undo step.
  SendScintilla(SCI_BEGINUNDOACTION);
  QsciScintillaBase::dropEvent(event);
  const long start = SendScintilla(SCI_GETSELECTIONSTART);
  const long end = SendScintilla(SCI_GETSELECTIONEND);
  if (event->isAccepted() && start < end) {
    const long after = m_document.Replace(start, end, m_document.Utf8(start, end));
    SendScintilla(SCI_SETSEL, static_cast<unsigned long>(start), after);
  }
  SendScintilla(SCI_ENDUNDOACTION);
}

}  // namespace plenwick::ui
