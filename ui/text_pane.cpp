#include "ui/text_pane.h"

#include <QByteArray>
#include <QFrame>
#include <QResizeEvent>
#include <QString>

#include <algorithm>
#include <optional>

#include "core/utf.h"
#include "ui/pane_accessible.h"
#include "ui/pane_editor.h"

namespace plenwick::ui {

using Sci = QsciScintillaBase;

TextPane::TextPane(Wrap wrap, Frame frame, QWidget* parent) : QWidget(parent), m_editor(new PaneEditor(wrap, this)) {
  if (frame == Frame::Plain) m_editor->setFrameShadow(QFrame::Plain);
  // The focus goes to the editor; Tab and clicks reach it as they reach the
  // pane, whose focus policy stays the one to set.
  setFocusPolicy(m_editor->focusPolicy());
  setFocusProxy(m_editor);
  MarkSynced();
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

std::string_view TextPane::Buffer() const {
  const long length = m_editor->SendScintilla(Sci::SCI_GETLENGTH);
  if (length <= 0) return {};
  // The editor closes its gap so the text lies in one piece.
  const char* bytes = static_cast<const char*>(m_editor->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
  return {bytes, static_cast<size_t>(length)};
}

std::u16string TextPane::Text() const {
  const std::string_view bytes = Buffer();
  if (bytes.empty()) return {};
  std::optional<std::u16string> text = Utf16FromUtf8(bytes);
  if (!text) text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdU16String();
  if (m_editor->m_bHasBreaks) RemoveDisplayBreaks(*text);
  return *std::move(text);
}

void TextPane::ForEachUtf8Piece(const std::function<bool(std::string_view)>& piece) const {
  const std::string_view text = Buffer();
  if (!m_editor->m_bHasBreaks) {
    piece(text);
    return;
  }
  size_t start = 0;
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    if (!IsDisplayBreak(text[at], at > 0 ? text[at - 1] : 0)) continue;
    if (!piece(text.substr(start, at - start))) return;
    start = at + 1;
  }
  piece(text.substr(start));
}

void TextPane::BeginReplace(uint64_t utf8Bytes) {
  m_editor->m_accessibility->BeginReplace();
  m_editor->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 0UL);
  m_editor->SendScintilla(Sci::SCI_CLEARALL);
  m_editor->SendScintilla(Sci::SCI_SETSTATUS, static_cast<unsigned long>(Sci::SC_STATUS_OK));
  // One allocation of the final size (with room for typing and display
  // breaks) instead of growing and copying step by step.
  m_editor->SendScintilla(Sci::SCI_ALLOCATE, static_cast<unsigned long>(utf8Bytes + utf8Bytes / 64 + 4096));
  m_replaceBreaks = BreakFinder();
  m_replaceBreakPositions.clear();
  m_nAppended = 0;
}

void TextPane::AppendRaw(std::string_view bytes) {
  m_editor->SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
  m_nAppended += static_cast<long>(bytes.size());
}

void TextPane::AppendUtf8(std::string_view bytes) {
  size_t done = 0;
  m_replaceBreaks.Feed(bytes, [&](size_t at) {
    AppendRaw(bytes.substr(done, at - done));
    m_replaceBreakPositions.push_back(m_nAppended);
    AppendRaw("\n");
    done = at;
  });
  AppendRaw(bytes.substr(done));
}

bool TextPane::EndReplace() {
  const bool held = m_editor->SendScintilla(Sci::SCI_GETSTATUS) == Sci::SC_STATUS_OK;
  if (!held) {
    m_editor->SendScintilla(Sci::SCI_CLEARALL);  // never show a cut text
    m_replaceBreakPositions.clear();
  }
  m_replaceBreaks.Finish();
  m_editor->m_bBreaking = !held || m_replaceBreaks.CrLfOnly();
  if (!m_editor->m_bBreaking) {
    // A bare CR or LF came after the first breaks: the text is shown without.
    for (auto at = m_replaceBreakPositions.rbegin(); at != m_replaceBreakPositions.rend(); ++at) {
      m_editor->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(*at), 1L);
    }
    m_replaceBreakPositions.clear();
  }
  m_editor->m_bHasBreaks = !m_replaceBreakPositions.empty();
  m_replaceBreakPositions = {};
  m_editor->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
  m_editor->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
  m_editor->SendScintilla(Sci::SCI_GOTOPOS, 0UL);
  // With undo collection off the editor still counts itself at its save
  // point, so the replacement is remembered here.
  m_bSetSinceSync = true;
  m_editor->m_accessibility->EndReplace();
  return held;
}

bool TextPane::SetText(std::u16string_view text) {
  BeginReplace(Utf8Length(text));
  // Converted and appended in pieces, so no second whole copy of a large text
  // exists in UTF-8 besides the editor's own.
  constexpr size_t kPiece = size_t{1} << 20;
  for (size_t done = 0; done < text.size();) {
    size_t count = std::min(kPiece, text.size() - done);
    // Keep a surrogate pair in one piece.
    if (done + count < text.size() && text[done + count - 1] >= 0xD800 && text[done + count - 1] <= 0xDBFF) ++count;
    AppendUtf8(Utf8FromUtf16(text.substr(done, count)));
    done += count;
  }
  return EndReplace();
}

bool TextPane::IsEmpty() const { return m_editor->IsEmpty(); }

bool TextPane::ChangedSinceSync() const { return m_bSetSinceSync || m_editor->SendScintilla(Sci::SCI_GETMODIFY) != 0; }

void TextPane::MarkSynced() {
  m_editor->SendScintilla(Sci::SCI_SETSAVEPOINT);
  m_bSetSinceSync = false;
}

void TextPane::RepaintNow() { m_editor->viewport()->repaint(); }

}  // namespace plenwick::ui
