#include "ui/pane_accessible.h"

#include <Qsci/qsciscintillabase.h>

#include <QMetaObject>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <string_view>

#include "ui/pane_editor.h"
#include "ui/word_units.h"

namespace plenwick::ui {
namespace {

using Sci = QsciScintillaBase;
constexpr long kUtf16 = Sci::SC_LINECHARACTERINDEX_UTF16;

long Send(const Sci& pane, unsigned message, unsigned long wParam = 0, long lParam = 0) {
  return pane.SendScintilla(message, wParam, lParam);
}

// Offsets count the UTF-16 units of the text, display breaks left out: the
// editor's line index counts each break as a unit at the end of its line, so
// an offset is the index's count less the breaks before its line.

// The editor asserts (fatally, in Debian's build) on a line past the last:
// the count is the last line's offset and its own length.
int CharacterCount(const PaneEditor& pane) {
  const long lines = Send(pane, Sci::SCI_GETLINECOUNT);
  const auto last = static_cast<unsigned long>(lines - 1);
  const long lastStart = Send(pane, Sci::SCI_POSITIONFROMLINE, last);
  return static_cast<int>(
      Send(pane, Sci::SCI_INDEXPOSITIONFROMLINE, last, kUtf16) +
      Send(pane, Sci::SCI_COUNTCODEUNITS, static_cast<unsigned long>(lastStart), Send(pane, Sci::SCI_GETLENGTH)) -
      pane.Document().BreaksBeforeLine(lines));
}

// The editor's position of a UTF-16 offset (clamped to the text): the line
// from the index, then a walk inside that line only. An offset at a display
// break stands for the position before it.
long PositionOf(const PaneEditor& pane, int offset) {
  offset = std::clamp(offset, 0, CharacterCount(pane));
  // The breaks before the offset's line, found in a few rounds: each round
  // adds those among the lines the previous one moved across.
  long breaks = 0;
  unsigned long line = 0;
  for (;;) {
    line = static_cast<unsigned long>(
        Send(pane, Sci::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(offset + breaks), kUtf16));
    const long before = pane.Document().BreaksBeforeLine(static_cast<long>(line));
    if (before == breaks) break;
    breaks = before;
  }
  const long unit = offset + breaks;
  const long lineOffset = Send(pane, Sci::SCI_INDEXPOSITIONFROMLINE, line, kUtf16);
  const long lineStart = Send(pane, Sci::SCI_POSITIONFROMLINE, line);
  if (unit == lineOffset) return lineStart;
  // An offset between the halves of a surrogate pair (the editor finds no
  // position there) stands for the pair's start.
  const long position =
      Send(pane, Sci::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(lineStart), unit - lineOffset);
  if (position > 0 || unit - lineOffset == 1) return std::max(position, lineStart);
  return Send(pane, Sci::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(lineStart), unit - lineOffset - 1);
}

int OffsetOf(const PaneEditor& pane, long position) {
  position = std::clamp(position, 0L, Send(pane, Sci::SCI_GETLENGTH));
  const auto line =
      static_cast<unsigned long>(Send(pane, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
  const long lineStart = Send(pane, Sci::SCI_POSITIONFROMLINE, line);
  return static_cast<int>(Send(pane, Sci::SCI_INDEXPOSITIONFROMLINE, line, kUtf16) +
                          Send(pane, Sci::SCI_COUNTCODEUNITS, static_cast<unsigned long>(lineStart), position) -
                          pane.Document().BreaksBeforeLine(static_cast<long>(line)));
}

// The text from `start` to `end`, display breaks left out.
QString Range(const PaneEditor& pane, long start, long end) {
  return QString::fromStdU16String(pane.Document().Utf16(start, end));
}

}  // namespace

PaneAccessible::PaneAccessible(PaneEditor* pane, PaneAccessibility* accessibility)
    : QAccessibleWidget(pane, QAccessible::EditableText), m_accessibility(accessibility) {}

PaneEditor* PaneAccessible::Pane() const { return static_cast<PaneEditor*>(widget()); }

long PaneAccessible::Send(unsigned message, unsigned long wParam, long lParam) const {
  return ui::Send(*Pane(), message, wParam, lParam);
}

long PaneAccessible::PositionOf(int offset) const {
  m_accessibility->EnsureIndexed();
  return ui::PositionOf(*Pane(), offset);
}

int PaneAccessible::OffsetOf(long position) const {
  m_accessibility->EnsureIndexed();
  return ui::OffsetOf(*Pane(), position);
}

void* PaneAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString PaneAccessible::text(QAccessible::Text t) const {
  const QWidget* holder = Pane()->parentWidget();
  if (holder && (t == QAccessible::Name || t == QAccessible::Description)) {
    return t == QAccessible::Name ? holder->accessibleName() : holder->accessibleDescription();
  }
  return QAccessibleWidget::text(t);
}

QAccessible::State PaneAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiLine = true;
  state.selectableText = true;
  state.readOnly = Send(Sci::SCI_GETREADONLY) != 0;
  state.editable = !state.readOnly;
  return state;
}

void PaneAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  if (selectionIndex != 0 || selectionCount() == 0) return;
  *startOffset = OffsetOf(Send(Sci::SCI_GETSELECTIONSTART));
  *endOffset = OffsetOf(Send(Sci::SCI_GETSELECTIONEND));
}

int PaneAccessible::selectionCount() const { return Send(Sci::SCI_GETSELECTIONEMPTY) != 0 ? 0 : 1; }

void PaneAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void PaneAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) Send(Sci::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(Send(Sci::SCI_GETCURRENTPOS)));
}

void PaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  Send(Sci::SCI_SETSEL, static_cast<unsigned long>(PositionOf(startOffset)), PositionOf(endOffset));
}

int PaneAccessible::cursorPosition() const { return OffsetOf(Send(Sci::SCI_GETCURRENTPOS)); }

void PaneAccessible::setCursorPosition(int position) {
  Send(Sci::SCI_GOTOPOS, static_cast<unsigned long>(PositionOf(position)));
}

QString PaneAccessible::text(int startOffset, int endOffset) const {
  return Range(*Pane(), PositionOf(startOffset), PositionOf(endOffset));
}

// A line break is two characters, CR and LF, as in the text read back;
// the editor steps over CR LF as one. Display breaks are no characters.
long PaneAccessible::NextCharacter(long position) const {
  position = Pane()->Document().PastBreaks(position, false);
  const char byte = Pane()->Document().ByteAt(position);
  if (byte == '\r' || byte == '\n') return position + 1;
  return Send(Sci::SCI_POSITIONAFTER, static_cast<unsigned long>(position));
}

long PaneAccessible::PreviousCharacter(long position) const {
  position = Pane()->Document().PastBreaks(position, true);
  const char byte = Pane()->Document().ByteAt(position - 1);
  if (byte == '\r' || byte == '\n') return position - 1;
  return Send(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(position));
}

bool PaneAccessible::UnitAt(long position, QAccessible::TextBoundaryType boundaryType, long* start, long* end) const {
  const long length = Send(Sci::SCI_GETLENGTH);
  if (length == 0) return false;
  // A display break is no character: a unit starts beyond it.
  position = Pane()->Document().PastBreaks(std::clamp(position, 0L, length), false);
  const auto at = static_cast<unsigned long>(position);
  switch (boundaryType) {
    case QAccessible::CharBoundary:
      *start = position;
      *end = position < length ? NextCharacter(position) : position;
      break;
    case QAccessible::WordBoundary: return false;  // WordNear()
    case QAccessible::LineBoundary: DisplayLineAt(position, start, end); break;
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary: {
      // A line of a plain text is its paragraph; sentences are not told
      // apart. A line shown in pieces by display breaks is one paragraph.
      const PaneDocument& document = Pane()->Document();
      const long lines = Send(Sci::SCI_GETLINECOUNT);
      auto first = static_cast<unsigned long>(Send(Sci::SCI_LINEFROMPOSITION, at));
      auto last = first;
      while (first > 0 && document.IsBreakAt(Send(Sci::SCI_POSITIONFROMLINE, first) - 1)) --first;
      while (static_cast<long>(last) + 1 < lines && document.IsBreakAt(Send(Sci::SCI_POSITIONFROMLINE, last + 1) - 1)) {
        ++last;
      }
      *start = Send(Sci::SCI_POSITIONFROMLINE, first);
      *end = static_cast<long>(last) + 1 < lines ? Send(Sci::SCI_POSITIONFROMLINE, last + 1) : length;
      break;
    }
    case QAccessible::NoBoundary:
      *start = 0;
      *end = length;
      break;
  }
  return *start < *end;
}

// The line as shown, as GTK's text views answer for a wrapped text: an
// editor line, which ends at a line break or a display break, or the part of
// it on one row when it wraps. A row is found by the rows of its positions,
// in a search within its editor line only.
void PaneAccessible::DisplayLineAt(long position, long* start, long* end) const {
  const auto line = static_cast<unsigned long>(Send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)));
  *start = Send(Sci::SCI_POSITIONFROMLINE, line);
  *end = Send(Sci::SCI_POSITIONFROMLINE, line + 1);
  if (*end < *start) *end = Send(Sci::SCI_GETLENGTH);  // the last line
  if (Send(Sci::SCI_GETWRAPMODE) == Sci::SC_WRAP_NONE || Send(Sci::SCI_WRAPCOUNT, line) <= 1) return;
  const long lineEnd = Send(Sci::SCI_GETLINEENDPOSITION, line);
  const auto row = [this](long at) { return Send(Sci::SCI_POINTYFROMPOSITION, 0, at); };
  const long here = row(std::min(position, lineEnd));
  // The first position on this row, and the first on a later one.
  long low = *start;
  long high = std::min(position, lineEnd);
  while (low < high) {
    const long middle = low + (high - low) / 2;
    if (row(middle) < here) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  *start = low;
  low = std::min(position, lineEnd) + 1;
  high = lineEnd + 1;  // none: the last row, which takes the line break too
  while (low < high) {
    const long middle = low + (high - low) / 2;
    if (row(middle) > here) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  if (low <= lineEnd) *end = low;
}

QString PaneAccessible::Unit(long start, long end, int* startOffset, int* endOffset) const {
  *startOffset = OffsetOf(start);
  *endOffset = OffsetOf(end);
  return Range(*Pane(), start, end);
}

QString PaneAccessible::UnitNear(int offset, QAccessible::TextBoundaryType boundaryType, Neighbour neighbour,
                                 int* startOffset, int* endOffset) const {
  if (boundaryType == QAccessible::WordBoundary) return WordNear(offset, neighbour, startOffset, endOffset);
  *startOffset = *endOffset = -1;
  long start = 0;
  long end = 0;
  if (!UnitAt(PositionOf(offset), boundaryType, &start, &end)) return {};
  if (neighbour == Neighbour::Before && (start == 0 || !UnitAt(PreviousCharacter(start), boundaryType, &start, &end))) {
    return {};
  }
  if (neighbour == Neighbour::After && (end >= Send(Sci::SCI_GETLENGTH) || !UnitAt(end, boundaryType, &start, &end))) {
    return {};
  }
  return Unit(start, end, startOffset, endOffset);
}

// Words are those of word_units.h. Only the text around the offset is
// looked at, kWordReach units on either side: enough for any word and its
// neighbours but a longer one, which then ends where that text does.
QString PaneAccessible::WordNear(int offset, Neighbour neighbour, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = -1;
  const int count = characterCount();
  if (count == 0) return {};
  offset = std::clamp(offset, 0, count);
  const long from = PositionOf(std::max(0, offset - kWordReach));
  const int base = OffsetOf(from);
  const QString piece = Range(*Pane(), from, PositionOf(std::min(count, offset + kWordReach)));
  const int step = neighbour == Neighbour::Before ? -1 : neighbour == Neighbour::After ? 1 : 0;
  const TextSpan unit = WordUnitNear(piece, offset - base, step);
  if (unit.start < 0) return {};
  *startOffset = base + unit.start;
  *endOffset = base + unit.end;
  return piece.mid(unit.start, unit.end - unit.start);
}

QString PaneAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                     int* endOffset) const {
  return UnitNear(offset, boundaryType, Neighbour::None, startOffset, endOffset);
}

QString PaneAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const {
  return UnitNear(offset, boundaryType, Neighbour::Before, startOffset, endOffset);
}

QString PaneAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const {
  return UnitNear(offset, boundaryType, Neighbour::After, startOffset, endOffset);
}

int PaneAccessible::characterCount() const {
  m_accessibility->EnsureIndexed();
  return CharacterCount(*Pane());
}

QRect PaneAccessible::characterRect(int offset) const {
  const long position = PositionOf(offset);
  const auto at = static_cast<unsigned long>(position);
  const long x = Send(Sci::SCI_POINTXFROMPOSITION, 0, position);
  const long y = Send(Sci::SCI_POINTYFROMPOSITION, 0, position);
  const long next = Send(Sci::SCI_POSITIONAFTER, at);
  const long width = next > position ? Send(Sci::SCI_POINTXFROMPOSITION, 0, next) - x : 0;
  const long height = Send(Sci::SCI_TEXTHEIGHT, static_cast<unsigned long>(Send(Sci::SCI_LINEFROMPOSITION, at)));
  const QPoint topLeft = Pane()->viewport()->mapToGlobal(QPoint(static_cast<int>(x), static_cast<int>(y)));
  return {topLeft, QSize(static_cast<int>(std::max(width, 0L)), static_cast<int>(height))};
}

int PaneAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint local = Pane()->viewport()->mapFromGlobal(point);
  const long position =
      Send(Sci::SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(std::max(local.x(), 0)), local.y());
  return position < 0 ? -1 : OffsetOf(position);
}

void PaneAccessible::scrollToSubstring(int startIndex, int endIndex) {
  Send(Sci::SCI_SCROLLRANGE, static_cast<unsigned long>(PositionOf(endIndex)), PositionOf(startIndex));
}

QString PaneAccessible::attributes(int, int* startOffset, int* endOffset) const {
  // One plain style throughout.
  *startOffset = 0;
  *endOffset = characterCount();
  return {};
}

void PaneAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void PaneAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void PaneAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  if (Send(Sci::SCI_GETREADONLY) != 0) return;
  const long start = PositionOf(std::min(startOffset, endOffset));
  const long end = PositionOf(std::max(startOffset, endOffset));
  Pane()->Document().Replace(start, end, text.toUtf8());
}

PaneHolderAccessible::PaneHolderAccessible(QWidget* pane) : QAccessibleWidget(pane, QAccessible::Client) {}

QString PaneHolderAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Name || t == QAccessible::Description) return {};
  return QAccessibleWidget::text(t);
}

QAccessible::State PaneHolderAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.focusable = false;
  state.focused = false;
  return state;
}

PaneAccessibility::PaneAccessibility(PaneEditor* pane) : QObject(pane), m_pane(pane) {
  connect(pane, &Sci::SCN_MODIFIED, this,
          [this](int position, int modificationType, const char*, int length, int, int, int, int, int, int) {
            OnModified(position, modificationType, length);
          });
  connect(pane, &Sci::SCN_UPDATEUI, this, &PaneAccessibility::OnUpdateUi);
  QAccessible::installActivationObserver(this);
  accessibilityActiveChanged(QAccessible::isActive());
}

PaneAccessibility::~PaneAccessibility() { QAccessible::removeActivationObserver(this); }

void PaneAccessibility::accessibilityActiveChanged(bool active) {
  m_active = active;
  if (!m_replacing) SetIndexed(active);
}

QAccessibleInterface* PaneAccessibility::CreateInterface() { return new PaneAccessible(m_pane, this); }

void PaneAccessibility::EnsureIndexed() {
  if (!m_replacing) SetIndexed(true);
}

void PaneAccessibility::SetIndexed(bool indexed) {
  if (indexed == m_indexed) return;
  m_indexed = indexed;
  // The editor keeps the index up to date through every edit; the "before"
  // notifications tell of edits without the editor's own accessibility
  // handling, which counts characters from the start of the document.
  ui::Send(*m_pane, indexed ? Sci::SCI_ALLOCATELINECHARACTERINDEX : Sci::SCI_RELEASELINECHARACTERINDEX,
           static_cast<unsigned long>(kUtf16));
  // Edits made meanwhile were not followed.
  m_pane->Document().ForgetBreaksFrom(0);
  ui::Send(*m_pane, Sci::SCI_SETMODEVENTMASK,
           indexed ? static_cast<unsigned long>(Sci::SC_MOD_BEFOREINSERT | Sci::SC_MOD_BEFOREDELETE) : 0UL);
  m_pendingPosition = -1;
  m_lastCaret = -1;
}

void PaneAccessibility::BeginReplace() {
  m_replacing = true;
  if (!m_indexed) return;
  ReportPendingInsertion();
  if (CharacterCount(*m_pane) <= kLargestReportedChange) {
    m_replacedText = Range(*m_pane, 0, Send(*m_pane, Sci::SCI_GETLENGTH));
  }
  SetIndexed(false);
}

void PaneAccessibility::EndReplace() {
  m_replacing = false;
  if (!m_active) {
    m_replacedText.reset();
    return;
  }
  SetIndexed(true);
  if (m_replacedText && CharacterCount(*m_pane) <= kLargestReportedChange) {
    QAccessibleTextUpdateEvent event(m_pane, 0, *m_replacedText, Range(*m_pane, 0, Send(*m_pane, Sci::SCI_GETLENGTH)));
    QAccessible::updateAccessibility(&event);
  }
  m_replacedText.reset();
  ReportCaret();
}

void PaneAccessibility::OnModified(int position, int modificationType, int length) {
  if (!m_indexed) return;
  ReportPendingInsertion();  // the previous insertion is complete by now
  if (modificationType & Sci::SC_MOD_BEFOREINSERT) {
    m_pendingPosition = position;
    m_pendingLength = length;
    m_pendingOffset = OffsetOf(*m_pane, position);
    m_pane->Document().ForgetBreaksFrom(position);
    if (!m_reportQueued) {
      m_reportQueued = true;
      const auto report = [this] {
        m_reportQueued = false;
        ReportPendingInsertion();
      };
      QMetaObject::invokeMethod(this, report, Qt::QueuedConnection);
    }
  } else if (modificationType & Sci::SC_MOD_BEFOREDELETE) {
    const int offset = OffsetOf(*m_pane, position);
    const int count = OffsetOf(*m_pane, position + length) - offset;
    if (count > 0 && count <= kLargestReportedChange) {
      QAccessibleTextRemoveEvent event(m_pane, offset, Range(*m_pane, position, position + length));
      QAccessible::updateAccessibility(&event);
    }
    m_pane->Document().ForgetBreaksFrom(position);
  }
}

void PaneAccessibility::ReportPendingInsertion() {
  if (m_pendingPosition < 0) return;
  const long start = m_pendingPosition;
  m_pendingPosition = -1;
  const int count = OffsetOf(*m_pane, start + m_pendingLength) - m_pendingOffset;
  if (count > 0 && count <= kLargestReportedChange) {
    QAccessibleTextInsertEvent event(m_pane, m_pendingOffset, Range(*m_pane, start, start + m_pendingLength));
    QAccessible::updateAccessibility(&event);
  }
  ReportCaret();
}

void PaneAccessibility::OnUpdateUi(int updated) {
  if (m_indexed && (updated & Sci::SC_UPDATE_SELECTION)) ReportCaret();
}

void PaneAccessibility::ReportCaret() {
  const long caret = ui::Send(*m_pane, Sci::SCI_GETCURRENTPOS);
  const int offset = OffsetOf(*m_pane, caret);
  if (offset == m_lastCaret) return;
  m_lastCaret = offset;
  QAccessibleTextCursorEvent event(m_pane, offset);
  QAccessible::updateAccessibility(&event);
  const long anchor = ui::Send(*m_pane, Sci::SCI_GETANCHOR);
  if (anchor != caret) {
    const int other = OffsetOf(*m_pane, anchor);
    QAccessibleTextSelectionEvent selection(m_pane, std::min(offset, other), std::max(offset, other));
    QAccessible::updateAccessibility(&selection);
  }
}

}  // namespace plenwick::ui
