/*
 * Keeps a pane's text in editor documents and hides display breaks (LF bytes that IsDisplayBreak
 * accepts) from every read. Writes turn line ends into CR LF and add breaks. A whole replacement
 * runs BeginReplace, then Append for each piece, then EndReplace; that order is required. Each
 * text is a document of its own: Hold takes a reference to the one shown, Show hands a held
 * reference back to the editor, and m_older and m_newer own one reference per entry until Release.
 * m_bBreaking and m_bHasBreaks describe the shown document, travel with it in Held, and Show
 * resets the per-line break cache.
 */
#include "ui/pane_document.h"

#include <Qsci/qsciscintillabase.h>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <QString>

#include <algorithm>
#include <optional>
#include <utility>

#include "core/utf.h"

namespace plenwick::ui {

using Sci = QsciScintillaBase;

// The first document gets serial 1, while m_nSaved starts at 0, so a new pane counts as unsaved
// until MarkSaved.
PaneDocument::PaneDocument(QsciScintillaBase& editor) : m_editor(editor) { ShowNewDocument(); }

// Only the kept documents hold our references; the shown one belongs to the editor.
PaneDocument::~PaneDocument() {
  ReleaseAll(m_editor, m_older);
  ReleaseAll(m_editor, m_newer);
}

long PaneDocument::Send(unsigned message, unsigned long wParam, long lParam) const {
  return m_editor.SendScintilla(message, wParam, lParam);
}

void PaneDocument::ShowNewDocument() {
  // A document without style bytes: nothing is ever styled, and they would
  // cost one byte per byte of text.
  void* document =
      reinterpret_cast<void*>(Send(Sci::SCI_CREATEDOCUMENT, 0UL, long{Sci::SC_DOCUMENTOPTION_STYLES_NONE}));
  // SCI_CREATEDOCUMENT returns a document whose one reference is ours; Show passes that reference
  // on, so the editor ends up as the only owner.
  Show({document, ++m_nDocuments, 0, true, false});
}

PaneDocument::Held PaneDocument::Hold() const {
  // The added reference keeps the document alive after the editor switches away from it; `bytes`
  // records its length, display breaks included, for the kept-bytes budget.
  void* document = reinterpret_cast<void*>(Send(Sci::SCI_GETDOCPOINTER));
  m_editor.SendScintilla(Sci::SCI_ADDREFDOCUMENT, 0UL, document);
  return {document, m_nShown, static_cast<uint64_t>(Length()), m_bBreaking, m_bHasBreaks};
}

void PaneDocument::Show(Held held) {
  // The editor takes its own reference before ours is dropped; releasing first could free a
  // document that only the Held kept alive.
  m_editor.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, held.document);
  m_editor.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, held.document);
  // The code page and the line end of new lines belong to the document.
  Send(Sci::SCI_SETCODEPAGE, static_cast<unsigned long>(Sci::SC_CP_UTF8));
  Send(Sci::SCI_SETEOLMODE, static_cast<unsigned long>(Sci::SC_EOL_CRLF));
  m_nShown = held.serial;
  m_bBreaking = held.breaking;
  m_bHasBreaks = held.hasBreaks;
  // The cached broken lines belong to the previous document.
  m_brokenLines.clear();
  m_nKnownLines = 0;
}

void PaneDocument::Release(QsciScintillaBase& editor, Held& held) {
  // A default or already released Held has a null document, so releasing it twice does nothing.
  if (held.document) editor.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, held.document);
  held = Held();
}

void PaneDocument::ReleaseAll(QsciScintillaBase& editor, std::vector<Held>& held) {
  for (Held& each : held) Release(editor, each);
  held.clear();
}

long PaneDocument::Length() const { return Send(Sci::SCI_GETLENGTH); }

std::string_view PaneDocument::Bytes(long start, long end) const {
  // Out-of-range ends are clamped, so Bytes(-5, 10) on a 4-byte text gives bytes 0 to 4; an empty
  // range never asks the editor.
  start = std::max(start, 0L);
  end = std::min(end, Length());
  if (end <= start) return {};
  // The editor closes its gap when the range spans it, so the bytes lie in
  // one piece.
  const auto* bytes =
      reinterpret_cast<const char*>(Send(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
  return {bytes, static_cast<size_t>(end - start)};
}

char PaneDocument::ByteAt(long position) const {
  // Position -1 gives 0, so callers can pass "the byte before `start`" without checking for the
  // text's start.
  return position < 0 ? char{0} : static_cast<char>(Send(Sci::SCI_GETCHARAT, static_cast<unsigned long>(position)));
}

std::u16string PaneDocument::Text() const {
  const std::string_view bytes = Bytes(0, Length());
  if (bytes.empty()) return {};
  // When Utf16FromUtf8 gives no result, QString's decoder is used instead, so any bytes yield a
  // string.
  std::optional<std::u16string> text = Utf16FromUtf8(bytes);
  if (!text) text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdU16String();
  if (m_bHasBreaks) RemoveDisplayBreaks(*text);
  return *std::move(text);
}

void PaneDocument::ForEachUtf8Piece(const std::function<bool(std::string_view)>& piece) const {
  const std::string_view text = Bytes(0, Length());
  if (!m_bHasBreaks) {
    piece(text);
    return;
  }
  size_t start = 0;
  // Each display-break LF ends a piece and is itself skipped, so "ab" break "cd" is handed on as
  // "ab" and "cd"; the last piece is always handed on, even when empty.
  for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    if (!IsDisplayBreak(text[at], at > 0 ? text[at - 1] : 0)) continue;
    if (!piece(text.substr(start, at - start))) return;
    start = at + 1;
  }
  piece(text.substr(start));
}

QByteArray PaneDocument::Utf8(long start, long end) const {
  const std::string_view bytes = Bytes(start, end);
  QByteArray text(bytes.data(), static_cast<qsizetype>(bytes.size()));
  // The byte before the range lets a break at the range's first byte be judged like any other.
  if (m_bHasBreaks) RemoveDisplayBreaks(text, ByteAt(start - 1));
  return text;
}

std::u16string PaneDocument::Utf16(long start, long end) const {
  const std::string_view bytes = Bytes(start, end);
  std::u16string text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdU16String();
  if (m_bHasBreaks) RemoveDisplayBreaks(text, ByteAt(start - 1));
  return text;
}

QByteArray PaneDocument::SelectedUtf8() const {
  return Utf8(Send(Sci::SCI_GETSELECTIONSTART), Send(Sci::SCI_GETSELECTIONEND));
}

// A text holding a single break has length 1, and PastBreaks(0) is 1, so it counts as empty.
bool PaneDocument::IsEmpty() const { return PastBreaks(0, false) == Length(); }

bool PaneDocument::IsBreakAt(long position) const {
  // While m_bBreaking is false, no LF counts as a break.
  return m_bBreaking && position >= 0 && position < Length() && IsDisplayBreak(ByteAt(position), ByteAt(position - 1));
}

long PaneDocument::PastBreaks(long position, bool backward) const {
  while (backward ? IsBreakAt(position - 1) : IsBreakAt(position)) position += backward ? -1 : 1;
  return position;
}

long PaneDocument::BreaksBeforeLine(long line) const {
  if (!m_bHasBreaks) return 0;
  // Only lines from m_nKnownLines up to `line` are scanned, and each LF found ends one line;
  // broken lines are appended in rising order, which lower_bound relies on.
  if (line > m_nKnownLines) {
    const long start = Send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(m_nKnownLines));
    const long lines = Send(Sci::SCI_GETLINECOUNT);
    const long end = line < lines ? Send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)) : Length();
    const std::string_view text = Bytes(start, end);
    char before = ByteAt(start - 1);
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
      if (IsDisplayBreak(text[at], at > 0 ? text[at - 1] : before)) m_brokenLines.push_back(m_nKnownLines);
      ++m_nKnownLines;
    }
    // Covers a last line without an LF: with `line` past the last line, the known count becomes
    // the line count.
    m_nKnownLines = std::max(m_nKnownLines, std::min(line, lines));
  }
  return static_cast<long>(std::lower_bound(m_brokenLines.begin(), m_brokenLines.end(), line) - m_brokenLines.begin());
}

void PaneDocument::ForgetBreaksFrom(long position) {
  // Cached lines from the line holding `position` on are dropped and rescanned on demand; position
  // 0 drops them all without asking the editor.
  const long line = position <= 0 ? 0 : Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position));
  if (line >= m_nKnownLines) return;
  m_nKnownLines = line;
  m_brokenLines.erase(std::lower_bound(m_brokenLines.begin(), m_brokenLines.end(), line), m_brokenLines.end());
}

long PaneDocument::Replace(long start, long end, QByteArray bytes) {
  if (!IsCrLfOnly({bytes.constData(), static_cast<size_t>(bytes.size())})) {
    const std::string converted = WithCrLf({bytes.constData(), static_cast<size_t>(bytes.size())});
    bytes = QByteArray(converted.data(), static_cast<qsizetype>(converted.size()));
  }
  // Breaks are placed from the column of `start` and the byte before it, so bytes already on the
  // line count toward its length; m_bHasBreaks is only ever set here, never cleared.
  if (m_bBreaking) {
    // The line the text goes into already holds the bytes before `start`.
    const long line = Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long column = start - Send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    if (const std::optional<std::string> broken =
            WithDisplayBreaks({bytes.constData(), static_cast<size_t>(bytes.size())},
                              BreakFinder(static_cast<size_t>(column), ByteAt(start - 1)))) {
      bytes = QByteArray(broken->data(), static_cast<qsizetype>(broken->size()));
      m_bHasBreaks = true;
    }
  }
  // The replacement and the removal of emptied breaks make a single undo step.
  Send(Sci::SCI_BEGINUNDOACTION);
  Send(Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
  Send(Sci::SCI_SETTARGETEND, static_cast<unsigned long>(end));
  m_editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
  long after = start + static_cast<long>(bytes.size());
  long before = start;
  RemoveEmptyBreaks(before);
  // Removing a break before `start` moves the inserted text back: inserting 10 bytes at 100 gives
  // after 110, and a removed break at 99 makes it 109.
  after -= start - before;
  RemoveEmptyBreaks(after);
  Send(Sci::SCI_ENDUNDOACTION);
  return after;
}

void PaneDocument::Deleting(const std::function<void()>& edit) {
  Send(Sci::SCI_BEGINUNDOACTION);
  edit();
  // The caret after the edit is where deletions leave breaks alone on a line; the caret moves back
  // when the break before it goes.
  const long caret = Send(Sci::SCI_GETCURRENTPOS);
  long at = caret;
  RemoveEmptyBreaks(at);
  if (at != caret) Send(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(at));
  Send(Sci::SCI_ENDUNDOACTION);
}

void PaneDocument::RemoveEmptyBreaks(long& position) {
  if (!m_bHasBreaks) return;
  // A break after a line end (or at the start, with text after it) or
  // before a CR shows an empty line. One at the very end is left: it shows
  // an empty last line, as a text ending in a line break does.
  const auto empty = [this](long at) {
    const long length = Length();
    const bool lineBefore = at == 0 ? at + 1 < length : ByteAt(at - 1) == '\n';
    return lineBefore || (at + 1 < length && ByteAt(at + 1) == '\r');
  };
  // Deleting at `position` leaves `position` in place; deleting the break before it moves
  // `position` back by one.
  if (IsBreakAt(position) && empty(position)) Send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(position), 1L);
  if (IsBreakAt(position - 1) && empty(position - 1)) {
    Send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(--position), 1L);
  }
}

uint64_t PaneDocument::KeptBytes() const {
  uint64_t bytes = 0;
  for (const Held& held : m_older) bytes += held.bytes;
  for (const Held& held : m_newer) bytes += held.bytes;
  return bytes;
}

void PaneDocument::BeginReplace(uint64_t utf8Bytes, uint64_t keptBytes) {
  if (m_observer) m_observer(true);
  // A new text starts a new line of history, so texts undone earlier can no longer be redone.
  ReleaseAll(m_editor, m_newer);
  if (keptBytes > 0) m_older.push_back(Hold());
  uint64_t kept = KeptBytes();
  size_t dropped = 0;
  // Drops the oldest first until the budget holds: keeping 100 bytes with 60, 50 and 30 kept
  // (oldest first) drops the 60, leaving 80.
  while (dropped < m_older.size() && kept > keptBytes) {
    kept -= m_older[dropped].bytes;
    Release(m_editor, m_older[dropped++]);
  }
  m_older.erase(m_older.begin(), m_older.begin() + static_cast<std::ptrdiff_t>(dropped));
  ShowNewDocument();
  // Resets the status so EndReplace sees only failures of this replacement; with undo collection
  // off, the loaded text is no undo step.
  Send(Sci::SCI_SETSTATUS, static_cast<unsigned long>(Sci::SC_STATUS_OK));
  Send(Sci::SCI_SETUNDOCOLLECTION, 0UL);
  // One allocation of the final size instead of growing and copying step by
  // step, with room for the display breaks (at most one in kDisplayLine -
  // kBreakLeeway bytes, but for lines without a place to break) and for
  // typing.
  constexpr uint64_t kTypingRoom = uint64_t{64} << 10;
  const uint64_t room = utf8Bytes + utf8Bytes / (kDisplayLine - kBreakLeeway) + kTypingRoom;
  Send(Sci::SCI_ALLOCATE, static_cast<unsigned long>(room));
  ReleaseUnwrittenPages(room);
  m_replaceBreaks = BreakFinder();
  m_replaceBreakPositions.clear();
  m_nAppended = 0;
}

void PaneDocument::ReleaseUnwrittenPages(uint64_t room) {
#ifdef __linux__
  // The empty text is its terminator at the start of the buffer; the rest of
  // the buffer is the editor's gap, whose bytes are never read.
  const auto start = static_cast<uintptr_t>(Send(Sci::SCI_GETCHARACTERPOINTER)) + 1;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Only whole pages inside the buffer are given back: with 4096-byte pages and start 0x1001,
  // `from` is 0x2000, and `to` rounds the buffer's end down.
  const uintptr_t from = (start + page - 1) / page * page;
  const uintptr_t to = (start - 1 + room) / page * page;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
  (void)room;
#endif
}

void PaneDocument::AppendRaw(std::string_view bytes) {
  m_editor.SendScintilla(Sci::SCI_APPENDTEXT, static_cast<unsigned long>(bytes.size()), bytes.data());
  // The document was empty at BeginReplace, so this count is also the editor position of the next
  // byte.
  m_nAppended += static_cast<long>(bytes.size());
}

void PaneDocument::Append(std::string_view bytes) {
  size_t done = 0;
  // BreakFinder keeps its state across calls, so lines spanning pieces break too; for a 10-byte
  // piece with a break at 4, bytes 0 to 4, an LF, then bytes 4 to 10 are appended.
  m_replaceBreaks.Feed(bytes, [&](size_t at) {
    AppendRaw(bytes.substr(done, at - done));
    m_replaceBreakPositions.push_back(m_nAppended);
    AppendRaw("\n");
    done = at;
  });
  AppendRaw(bytes.substr(done));
}

bool PaneDocument::EndReplace() {
  const bool held = Send(Sci::SCI_GETSTATUS) == Sci::SC_STATUS_OK;
  // A status other than OK means the editor failed while appending; the partial text and its break
  // positions are dropped.
  if (!held) {
    Send(Sci::SCI_CLEARALL);  // never show a cut text
    Send(Sci::SCI_SETSTATUS, static_cast<unsigned long>(Sci::SC_STATUS_OK));
    m_replaceBreakPositions.clear();
  }
  m_replaceBreaks.Finish();
  m_bBreaking = !held || m_replaceBreaks.CrLfOnly();
  if (!m_bBreaking) {
    // A bare CR or LF came after the first breaks: the text is shown without.
    for (auto at = m_replaceBreakPositions.rbegin(); at != m_replaceBreakPositions.rend(); ++at) {
      Send(Sci::SCI_DELETERANGE, static_cast<unsigned long>(*at), 1L);
    }
    m_replaceBreakPositions.clear();
  }
  m_bHasBreaks = !m_replaceBreakPositions.empty();
  // Assigning an empty vector also frees its capacity, which clear() would keep.
  m_replaceBreakPositions = {};
  ForgetBreaksFrom(0);
  Send(Sci::SCI_SETUNDOCOLLECTION, 1UL);
  Send(Sci::SCI_GOTOPOS, 0UL);
  if (m_observer) m_observer(false);
  return held;
}

bool PaneDocument::SetText(std::u16string_view text) {
  BeginReplace(Utf8Length(text), 0);
  // Converted and appended in pieces, so no second whole copy of a large text
  // exists in UTF-8 besides the editor's own.
  constexpr size_t kPiece = size_t{1} << 20;
  for (size_t done = 0; done < text.size();) {
    size_t count = std::min(kPiece, text.size() - done);
    // Keep a surrogate pair in one piece.
    if (done + count < text.size() && text[done + count - 1] >= 0xD800 && text[done + count - 1] <= 0xDBFF) ++count;
    Append(Utf8FromUtf16(text.substr(done, count)));
    done += count;
  }
  return EndReplace();
}

bool PaneDocument::CanUndo() const { return Send(Sci::SCI_CANUNDO) != 0 || !m_older.empty(); }

bool PaneDocument::CanRedo() const { return Send(Sci::SCI_CANREDO) != 0 || !m_newer.empty(); }

void PaneDocument::Undo() {
  // The editor's own history comes first; a kept text is swapped in only once it has none.
  if (Send(Sci::SCI_CANUNDO) != 0 || m_older.empty()) {
    Send(Sci::SCI_UNDO);
    return;
  }
  SwapIn(m_older, m_newer);
}

void PaneDocument::Redo() {
  if (Send(Sci::SCI_CANREDO) != 0 || m_newer.empty()) {
    Send(Sci::SCI_REDO);
    return;
  }
  SwapIn(m_newer, m_older);
}

void PaneDocument::SwapIn(std::vector<Held>& from, std::vector<Held>& to) {
  if (m_observer) m_observer(true);
  // The shown document is held before the swap so that it can be swapped back.
  to.push_back(Hold());
  const Held shown = from.back();
  from.pop_back();
  Show(shown);
  if (m_observer) m_observer(false);
}

void PaneDocument::MarkSaved() {
  Send(Sci::SCI_SETSAVEPOINT);
  // Both the serial and the editor's save point must match, since every document has a save point
  // of its own.
  m_nSaved = m_nShown;
}

bool PaneDocument::IsSaved() const { return m_nSaved == m_nShown && Send(Sci::SCI_GETMODIFY) == 0; }

}  // namespace plenwick::ui
