/*
 * Implements the pane as a thin shell around one PaneEditor child. The constructor makes the
 * editor the pane's focus proxy, and resizeEvent keeps its geometry equal to the pane's. Every
 * text, undo, save-point and read-only call is forwarded unchanged to the editor or its document,
 * so the pane keeps no text state of its own.
 */
#include "ui/text_pane.h"

#include <QFrame>
#include <QResizeEvent>

#include "ui/pane_editor.h"

namespace plenwick::ui {

TextPane::TextPane(Wrap wrap, Frame frame, QWidget* parent)
    : QWidget(parent), m_editor(new PaneEditor(wrap == Wrap::Word, this)) {
  // Sunken needs no call: the editor's default frame shadow already gives it.
  if (frame == Frame::Plain) m_editor->setFrameShadow(QFrame::Plain);
  // The focus goes to the editor; Tab and clicks reach it as they reach the
  // pane, whose focus policy stays the one to set.
  setFocusPolicy(m_editor->focusPolicy());
  setFocusProxy(m_editor);
}

void TextPane::resizeEvent(QResizeEvent* event) {
  // The editor covers the pane exactly, frame included.
  m_editor->setGeometry(QRect(QPoint(0, 0), event->size()));
}

// Null in gives null out, since each qobject_cast of null fails. A PaneEditor counts only while
// its parent widget is a TextPane.
const TextPane* TextPane::Of(const QWidget* widget) {
  if (const auto* pane = qobject_cast<const TextPane*>(widget)) return pane;
  if (!qobject_cast<const PaneEditor*>(widget)) return nullptr;
  return qobject_cast<const TextPane*>(widget->parentWidget());
}

std::u16string TextPane::Text() const { return m_editor->Document().Text(); }

void TextPane::ForEachUtf8Piece(const std::function<bool(std::string_view)>& piece) const {
  m_editor->Document().ForEachUtf8Piece(piece);
}

bool TextPane::SetText(std::u16string_view text) { return m_editor->Document().SetText(text); }

void TextPane::BeginReplace(uint64_t utf8Bytes, uint64_t keptBytes) {
  m_editor->Document().BeginReplace(utf8Bytes, keptBytes);
}

size_t TextPane::KeptTexts() const { return m_editor->Document().KeptTexts(); }

void TextPane::AppendUtf8(std::string_view bytes) { m_editor->Document().Append(bytes); }

bool TextPane::EndReplace() { return m_editor->Document().EndReplace(); }

uint64_t TextPane::Utf8Size() const { return static_cast<uint64_t>(m_editor->Document().Length()); }

bool TextPane::IsEmpty() const { return m_editor->Document().IsEmpty(); }

void TextPane::SetReadOnly(bool readOnly) {
  // The flag reaches Scintilla as 0 or 1. Setting the text still works afterwards because the
  // document calls do not pass through this check.
  m_editor->SendScintilla(QsciScintillaBase::SCI_SETREADONLY, static_cast<unsigned long>(readOnly));
}

void TextPane::MarkSaved() { m_editor->Document().MarkSaved(); }

bool TextPane::IsSaved() const { return m_editor->Document().IsSaved(); }

void TextPane::RepaintNow() { m_editor->viewport()->repaint(); }

}  // namespace plenwick::ui
