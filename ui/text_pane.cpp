#include "text_pane.h"

#include <QByteArray>
#include <QFrame>
#include <QResizeEvent>

#include "pane_editor.h"

namespace plenwick::ui {

TextPane::TextPane(Wrap wrap, Frame frame, QWidget* parent) : QWidget(parent), m_editor(new PaneEditor(wrap, this)) {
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

const TextPane* TextPane::Of(const QWidget* widget) {
  if (const auto* pane = qobject_cast<const TextPane*>(widget)) return pane;
  if (!qobject_cast<const PaneEditor*>(widget)) return nullptr;
  return qobject_cast<const TextPane*>(widget->parentWidget());
}

std::u16string TextPane::Text() const { return m_editor->Text(); }

std::string_view TextPane::Utf8(std::string& scratch) const { return m_editor->Utf8(scratch); }

bool TextPane::SetText(std::u16string_view text) { return m_editor->SetText(text); }

void TextPane::BeginReplace(uint64_t utf8Bytes) { m_editor->BeginReplace(utf8Bytes); }

void TextPane::AppendUtf8(std::string_view bytes) { m_editor->AppendUtf8(bytes); }

bool TextPane::EndReplace() { return m_editor->EndReplace(); }

bool TextPane::IsEmpty() const { return m_editor->IsEmpty(); }

bool TextPane::ChangedSinceSync() const { return m_editor->ChangedSinceSync(); }

void TextPane::MarkSynced() { m_editor->MarkSynced(); }

void TextPane::MoveCaretToEnd() { m_editor->MoveCaretToEnd(); }

QByteArray TextPane::SelectedUtf8() const { return m_editor->SelectedUtf8(); }

void TextPane::Copy() { m_editor->Copy(); }

void TextPane::Cut() { m_editor->Cut(); }

void TextPane::Paste() { m_editor->Paste(); }

void TextPane::SelectAll() { m_editor->SelectAll(); }

long TextPane::ReplaceRange(long start, long end, QByteArray bytes) {
  return m_editor->ReplaceRange(start, end, std::move(bytes));
}

void TextPane::SetReadOnly(bool readOnly) {
  m_editor->SendScintilla(PaneEditor::SCI_SETREADONLY, static_cast<unsigned long>(readOnly));
}

bool TextPane::IsReadOnly() const { return m_editor->SendScintilla(PaneEditor::SCI_GETREADONLY) != 0; }

void TextPane::RepaintNow() { m_editor->viewport()->repaint(); }

}  // namespace plenwick::ui
