#include "ui/pane_editor.h"

#include <QAccessible>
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
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <optional>
#include <string>

#include "ui/pane_accessible.h"

namespace plenwick::ui {
namespace {

using Sci = QsciScintillaBase;

long ScintillaColour(const QColor& colour) { return colour.red() | colour.green() << 8 | colour.blue() << 16; }

// The editor is the pane's text for assistive technology; the TextPane
// holding it is an unnamed container.
QAccessibleInterface* PaneAccessibleFactory(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String(PaneEditor::staticMetaObject.className())) {
    return static_cast<PaneEditor*>(object)->CreateAccessibleInterface();
  }
  if (className == QLatin1String(TextPane::staticMetaObject.className())) {
    return new PaneHolderAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

// The edit commands a plain multi-line field offers; every other editor
// command (line cut/duplicate/transpose, zoom, overtype, case change, ...)
// is left without a key.
constexpr int kShift = Sci::SCMOD_SHIFT;
constexpr int kCtrl = Sci::SCMOD_CTRL;
constexpr int kAlt = Sci::SCMOD_ALT;

// Caret moves: the key moves the caret, with Shift added it extends the
// selection. The pane runs the extending form itself, as the plain move with
// the anchor kept (ExtendSelection): the editor's own copies the selection.
struct MoveKey {
  int key;
  int modifiers;
  unsigned move;
  unsigned extend;
};

constexpr MoveKey kMoveKeys[] = {
    {Sci::SCK_DOWN, 0, Sci::SCI_LINEDOWN, Sci::SCI_LINEDOWNEXTEND},
    {Sci::SCK_UP, 0, Sci::SCI_LINEUP, Sci::SCI_LINEUPEXTEND},
    {Sci::SCK_LEFT, 0, Sci::SCI_CHARLEFT, Sci::SCI_CHARLEFTEXTEND},
    {Sci::SCK_RIGHT, 0, Sci::SCI_CHARRIGHT, Sci::SCI_CHARRIGHTEXTEND},
    {Sci::SCK_LEFT, kCtrl, Sci::SCI_WORDLEFT, Sci::SCI_WORDLEFTEXTEND},
    {Sci::SCK_RIGHT, kCtrl, Sci::SCI_WORDRIGHT, Sci::SCI_WORDRIGHTEXTEND},
    {Sci::SCK_HOME, 0, Sci::SCI_HOMEDISPLAY, Sci::SCI_HOMEDISPLAYEXTEND},
    {Sci::SCK_END, 0, Sci::SCI_LINEENDDISPLAY, Sci::SCI_LINEENDDISPLAYEXTEND},
    {Sci::SCK_HOME, kCtrl, Sci::SCI_DOCUMENTSTART, Sci::SCI_DOCUMENTSTARTEXTEND},
    {Sci::SCK_END, kCtrl, Sci::SCI_DOCUMENTEND, Sci::SCI_DOCUMENTENDEXTEND},
    {Sci::SCK_PRIOR, 0, Sci::SCI_PAGEUP, Sci::SCI_PAGEUPEXTEND},
    {Sci::SCK_NEXT, 0, Sci::SCI_PAGEDOWN, Sci::SCI_PAGEDOWNEXTEND},
};

// The other edit keys.
struct KeyBinding {
  int key;
  int modifiers;
  unsigned command;
};

constexpr KeyBinding kEditKeys[] = {
    {Sci::SCK_BACK, 0, Sci::SCI_DELETEBACK},
    {Sci::SCK_BACK, kShift, Sci::SCI_DELETEBACK},
    {Sci::SCK_BACK, kCtrl, Sci::SCI_DELWORDLEFT},
    {Sci::SCK_DELETE, 0, Sci::SCI_CLEAR},
    {Sci::SCK_DELETE, kCtrl, Sci::SCI_DELWORDRIGHT},
    {Sci::SCK_DELETE, kShift, Sci::SCI_CUT},
    {Sci::SCK_INSERT, kCtrl, Sci::SCI_COPY},
    {Sci::SCK_INSERT, kShift, Sci::SCI_PASTE},
    {'A', kCtrl, Sci::SCI_SELECTALL},
    {'C', kCtrl, Sci::SCI_COPY},
    {'X', kCtrl, Sci::SCI_CUT},
    {'V', kCtrl, Sci::SCI_PASTE},
    {'Z', kCtrl, Sci::SCI_UNDO},
    {Sci::SCK_BACK, kAlt, Sci::SCI_UNDO},
    {'Y', kCtrl, Sci::SCI_REDO},
    {'Z', kCtrl | kShift, Sci::SCI_REDO},
    {Sci::SCK_RETURN, 0, Sci::SCI_NEWLINE},
    {Sci::SCK_RETURN, kShift, Sci::SCI_NEWLINE},
};

std::optional<unsigned> PlainMove(unsigned command) {
  for (const MoveKey& move : kMoveKeys) {
    if (move.extend == command) return move.move;
  }
  return std::nullopt;
}

// Commands that delete next to the caret, and their direction.
struct Deletion {
  unsigned command;
  bool backward;
};

constexpr Deletion kDeletions[] = {
    {Sci::SCI_DELETEBACK, true},
    {Sci::SCI_DELWORDLEFT, true},
    {Sci::SCI_CLEAR, false},
    {Sci::SCI_DELWORDRIGHT, false},
};

std::optional<Deletion> FindDeletion(unsigned command) {
  for (const Deletion& deletion : kDeletions) {
    if (deletion.command == command) return deletion;
  }
  return std::nullopt;
}

bool IsOwnCommand(unsigned command) {
  return command == Sci::SCI_COPY || command == Sci::SCI_CUT || command == Sci::SCI_PASTE ||
         command == Sci::SCI_SELECTALL || command == Sci::SCI_NEWLINE || PlainMove(command) || FindDeletion(command);
}

// The editor's key code of the keys in the tables above; 0 for any other key.
int EditorKey(int key) {
  switch (key) {
    case Qt::Key_Down: return Sci::SCK_DOWN;
    case Qt::Key_Up: return Sci::SCK_UP;
    case Qt::Key_Left: return Sci::SCK_LEFT;
    case Qt::Key_Right: return Sci::SCK_RIGHT;
    case Qt::Key_Home: return Sci::SCK_HOME;
    case Qt::Key_End: return Sci::SCK_END;
    case Qt::Key_PageUp: return Sci::SCK_PRIOR;
    case Qt::Key_PageDown: return Sci::SCK_NEXT;
    case Qt::Key_Delete: return Sci::SCK_DELETE;
    case Qt::Key_Backspace: return Sci::SCK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter: return Sci::SCK_RETURN;
    case Qt::Key_Insert: return Sci::SCK_INSERT;
    default: return key >= Qt::Key_A && key <= Qt::Key_Z ? key : 0;
  }
}

// The command the tables above bind to a key press, if any.
std::optional<unsigned> BoundCommand(const QKeyEvent& event) {
  const int key = EditorKey(event.key());
  if (key == 0) return std::nullopt;
  const Qt::KeyboardModifiers held = event.modifiers();
  const int modifiers = (held & Qt::ShiftModifier ? kShift : 0) | (held & Qt::ControlModifier ? kCtrl : 0) |
                        (held & Qt::AltModifier ? kAlt : 0);
  for (const MoveKey& move : kMoveKeys) {
    if (move.key != key) continue;
    if (move.modifiers == modifiers) return move.move;
    if ((move.modifiers | kShift) == modifiers) return move.extend;
  }
  for (const KeyBinding& binding : kEditKeys) {
    if (binding.key == key && binding.modifiers == modifiers) return binding.command;
  }
  return std::nullopt;
}

const QString kTextPlain = QStringLiteral("text/plain");
const QString kTextPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");

// Text for the clipboard, the primary selection or a drag, kept as UTF-8 and
// converted only for a reader that asks for a QString. Either a copy made
// when it was offered, or a pane's selection read when it is asked for.
class Utf8MimeData final : public QMimeData {
 public:
  explicit Utf8MimeData(QByteArray bytes) : m_bytes(std::move(bytes)) {}
  explicit Utf8MimeData(const PaneEditor* pane) : m_pane(pane), m_live(true) {}

  [[nodiscard]] QByteArray Bytes() const {
    if (!m_live) return m_bytes;
    return m_pane ? m_pane->SelectedUtf8() : QByteArray();
  }
  [[nodiscard]] bool IsSelectionOf(const PaneEditor* pane) const { return m_live && m_pane == pane; }

  QStringList formats() const override { return {kTextPlain, kTextPlainUtf8}; }
  bool hasFormat(const QString& format) const override { return format == kTextPlain || format == kTextPlainUtf8; }

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (!hasFormat(format)) return {};
    if (type.id() == QMetaType::QString) return QString::fromUtf8(Bytes());
    return Bytes();
  }

 private:
  QByteArray m_bytes;
  QPointer<const PaneEditor> m_pane;
  bool m_live = false;
};

// The context menu uses the texts of Qt's own line edit, so its wording
// matches the one-line fields' menu in the loaded translation.
QString EditText(const char* source) { return QCoreApplication::translate("QLineEdit", source); }

}  // namespace

void InstallPaneAccessibility() {
  // Factories installed later are asked first, so this one wins over the
  // editor's own, which it installs when the first editor is built.
  QAccessible::installFactory(PaneAccessibleFactory);
}

PaneEditor::PaneEditor(Wrap wrap, QWidget* parent) : QsciScintillaBase(parent) {
  InstallPaneAccessibility();

  // A document without style bytes: nothing is ever styled, and they would
  // cost one byte per byte of text.
  void* document = reinterpret_cast<void*>(SendScintilla(SCI_CREATEDOCUMENT, 0UL, long{SC_DOCUMENTOPTION_STYLES_NONE}));
  SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
  SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);

  // No modification notifications: for each one the editor counts the
  // characters from the start of the document for its accessibility events.
  SendScintilla(SCI_SETMODEVENTMASK, 0UL);

  SendScintilla(SCI_SETCODEPAGE, static_cast<unsigned long>(SC_CP_UTF8));
  SendScintilla(SCI_SETEOLMODE, static_cast<unsigned long>(SC_EOL_CRLF));
  SendScintilla(SCI_SETPASTECONVERTENDINGS, 1UL);
  for (unsigned long margin = 0; margin < 5; ++margin) SendScintilla(SCI_SETMARGINWIDTHN, margin, 0L);
  SendScintilla(SCI_SETMARGINLEFT, 0UL, 2L);
  SendScintilla(SCI_SETMARGINRIGHT, 0UL, 2L);
  SendScintilla(SCI_SETCARETLINEVISIBLE, 0UL);
  // The layouts of the lines in view are kept: a keystroke then lays out its
  // own line only, not every line on the page (4.6 ms instead of 120 ms with
  // lines of 4 KiB).
  SendScintilla(SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SC_CACHE_PAGE));
  SendScintilla(SCI_SETVSCROLLBAR, 1UL);
  if (wrap == Wrap::Word) {
    SendScintilla(SCI_SETWRAPMODE, static_cast<unsigned long>(SC_WRAP_WORD));
    SendScintilla(SCI_SETHSCROLLBAR, 0UL);
  } else {
    SendScintilla(SCI_SETWRAPMODE, static_cast<unsigned long>(SC_WRAP_NONE));
    SendScintilla(SCI_SETHSCROLLBAR, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
  }
  BindEditKeys();
  ApplyLook();
  connect(this, &QsciScintillaBase::QSCN_SELCHANGED, this, &PaneEditor::OnSelectionChanged);
  m_nCaretPeriod = SendScintilla(SCI_GETCARETPERIOD);
  connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &PaneEditor::UpdateCaretBlink);
  m_accessibility = new PaneAccessibility(this);
}

QAccessibleInterface* PaneEditor::CreateAccessibleInterface() { return m_accessibility->CreateInterface(); }

void PaneEditor::UpdateCaretBlink() {
  const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(SendScintilla(SCI_GETCURRENTPOS)));
  const long period =
      SendScintilla(SCI_LINELENGTH, static_cast<unsigned long>(line)) > kSteadyCaretLine ? 0 : m_nCaretPeriod;
  if (SendScintilla(SCI_GETCARETPERIOD) != period)
    SendScintilla(SCI_SETCARETPERIOD, static_cast<unsigned long>(period));
}

void PaneEditor::BindEditKeys() {
  SendScintilla(SCI_CLEARALLCMDKEYS);
  const auto bind = [this](int key, int modifiers, unsigned command) {
    if (IsOwnCommand(command)) return;  // keyPressEvent runs these
    SendScintilla(SCI_ASSIGNCMDKEY, static_cast<unsigned long>(key | modifiers << 16), static_cast<long>(command));
  };
  for (const MoveKey& move : kMoveKeys) {
    bind(move.key, move.modifiers, move.move);
    bind(move.key, move.modifiers | kShift, move.extend);
  }
  for (const KeyBinding& binding : kEditKeys) bind(binding.key, binding.modifiers, binding.command);
}

void PaneEditor::ApplyLook() {
  const QFont& f = font();
  const QPalette& p = palette();
  const QByteArray family = f.family().toUtf8();
  SendScintilla(SCI_STYLESETFONT, static_cast<uintptr_t>(STYLE_DEFAULT), family.constData());
  SendScintilla(SCI_STYLESETSIZEFRACTIONAL, static_cast<unsigned long>(STYLE_DEFAULT),
                static_cast<long>(f.pointSizeF() * int{SC_FONT_SIZE_MULTIPLIER}));
  SendScintilla(SCI_STYLESETFORE, static_cast<unsigned long>(STYLE_DEFAULT), ScintillaColour(p.color(QPalette::Text)));
  SendScintilla(SCI_STYLESETBACK, static_cast<unsigned long>(STYLE_DEFAULT), ScintillaColour(p.color(QPalette::Base)));
  SendScintilla(SCI_STYLECLEARALL);
  SendScintilla(SCI_SETSELFORE, 1UL, ScintillaColour(p.color(QPalette::HighlightedText)));
  SendScintilla(SCI_SETSELBACK, 1UL, ScintillaColour(p.color(QPalette::Highlight)));
  SendScintilla(SCI_SETCARETFORE, ScintillaColour(p.color(QPalette::Text)));
}

bool PaneEditor::IsEmpty() const {
  // Display breaks left alone by deleting the text around them show nothing.
  const long length = SendScintilla(SCI_GETLENGTH);
  long at = 0;
  while (at < length && IsBreakAt(at)) ++at;
  return at == length;
}

void PaneEditor::MoveCaretToEnd() {
  SendScintilla(SCI_DOCUMENTEND);
  SendScintilla(SCI_SCROLLCARET);
}

void PaneEditor::InsertTab() { SendScintilla(SCI_REPLACESEL, "\t"); }

QByteArray PaneEditor::SelectedUtf8() const {
  const long start = SendScintilla(SCI_GETSELECTIONSTART);
  const long end = SendScintilla(SCI_GETSELECTIONEND);
  if (end <= start) return {};
  const char* bytes = static_cast<const char*>(
      reinterpret_cast<void*>(SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start)));
  QByteArray text(bytes, static_cast<qsizetype>(end - start));
  if (m_bHasBreaks) RemoveDisplayBreaks(text, ByteAt(start - 1));
  return text;
}

char PaneEditor::ByteAt(long position) const {
  return position < 0 ? char{0} : static_cast<char>(SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(position)));
}

bool PaneEditor::IsBreakAt(long position) const {
  return m_bBreaking && position >= 0 && position < SendScintilla(SCI_GETLENGTH) &&
         IsDisplayBreak(ByteAt(position), ByteAt(position - 1));
}

void PaneEditor::Delete(unsigned command, bool backward) {
  if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0) {
    // The caret moves across the breaks, so the command reaches the text.
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    long from = caret;
    while (backward ? IsBreakAt(from - 1) : IsBreakAt(from)) from += backward ? -1 : 1;
    if (from != caret) SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(from));
  }
  SendScintilla(command);
}

void PaneEditor::NewLine() {
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  const bool breakAfter = IsBreakAt(caret);
  if (SendScintilla(SCI_GETSELECTIONEMPTY) == 0 || (!breakAfter && !IsBreakAt(caret - 1))) {
    SendScintilla(SCI_NEWLINE);
    return;
  }
  // A line break beside a display break would show an empty line.
  const long start = breakAfter ? caret : caret - 1;
  SendScintilla(SCI_BEGINUNDOACTION);
  SendScintilla(SCI_SETTARGETSTART, static_cast<unsigned long>(start));
  SendScintilla(SCI_SETTARGETEND, static_cast<unsigned long>(start + 1));
  SendScintilla(SCI_REPLACETARGET, 2UL, "\r\n");
  SendScintilla(SCI_ENDUNDOACTION);
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + 2));
}

void PaneEditor::Copy() {
  if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0) return;
  QApplication::clipboard()->setMimeData(new Utf8MimeData(SelectedUtf8()), QClipboard::Clipboard);
}

void PaneEditor::Cut() {
  if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0 || SendScintilla(SCI_GETREADONLY) != 0) return;
  Copy();
  SendScintilla(SCI_CLEAR);
}

void PaneEditor::Paste() {
  if (SendScintilla(SCI_GETREADONLY) != 0) return;
  const QByteArray bytes = SourceUtf8(QApplication::clipboard()->mimeData(QClipboard::Clipboard));
  if (!bytes.isEmpty()) InsertUtf8(bytes);
}

QByteArray PaneEditor::SourceUtf8(const QMimeData* source) const {
  if (const auto* own = dynamic_cast<const Utf8MimeData*>(source)) return own->Bytes();
  if (!source || !source->hasText()) return {};
  bool rectangular = false;
  return QsciScintillaBase::fromMimeData(source, rectangular);
}

void PaneEditor::InsertUtf8(QByteArray bytes) {
  const long start = SendScintilla(SCI_GETSELECTIONSTART);
  const long inserted = ReplaceRange(start, SendScintilla(SCI_GETSELECTIONEND), std::move(bytes));
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(start + inserted));
}

long PaneEditor::ReplaceRange(long start, long end, QByteArray bytes) {
  if (!IsCrLfOnly({bytes.constData(), static_cast<size_t>(bytes.size())})) {
    const std::string converted = WithCrLf({bytes.constData(), static_cast<size_t>(bytes.size())});
    bytes = QByteArray(converted.data(), static_cast<qsizetype>(converted.size()));
  }
  if (m_bBreaking) {
    // The line the text goes into already holds the bytes before `start`.
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long column = start - SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    if (const std::optional<std::string> broken =
            WithDisplayBreaks({bytes.constData(), static_cast<size_t>(bytes.size())},
                              BreakFinder(static_cast<size_t>(column), ByteAt(start - 1)))) {
      bytes = QByteArray(broken->data(), static_cast<qsizetype>(broken->size()));
      m_bHasBreaks = true;
    }
  }
  SendScintilla(SCI_BEGINUNDOACTION);
  SendScintilla(SCI_SETTARGETSTART, static_cast<unsigned long>(start));
  SendScintilla(SCI_SETTARGETEND, static_cast<unsigned long>(end));
  SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
  SendScintilla(SCI_ENDUNDOACTION);
  return static_cast<long>(bytes.size());
}

void PaneEditor::SelectAll() {
  m_bMovingSelection = true;
  SendScintilla(SCI_SETEMPTYSELECTION, 0UL);
  SendScintilla(SCI_SETSELECTIONNANCHOR, 0UL, SendScintilla(SCI_GETLENGTH));
  m_bMovingSelection = false;
  ClaimPrimarySelection();
}

void PaneEditor::ExtendSelection(unsigned move) {
  // The editor's own extending moves copy the new selection; the plain move
  // from an empty selection at the caret copies nothing, and setting an
  // anchor directly does not copy either.
  const long anchor = SendScintilla(SCI_GETANCHOR);
  m_bMovingSelection = true;
  SendScintilla(SCI_SETSELECTIONNANCHOR, 0UL, SendScintilla(SCI_GETCURRENTPOS));
  SendScintilla(move);
  SendScintilla(SCI_SETSELECTIONNANCHOR, 0UL, anchor);
  m_bMovingSelection = false;
  if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0) {
    OnSelectionChanged(false);
  } else {
    ClaimPrimarySelection();
  }
}

bool PaneEditor::RunOwnCommand(unsigned command) {
  if (const std::optional<unsigned> move = PlainMove(command)) {
    ExtendSelection(*move);
    return true;
  }
  if (const std::optional<Deletion> deletion = FindDeletion(command)) {
    Delete(deletion->command, deletion->backward);
    return true;
  }
  switch (command) {
    case SCI_NEWLINE: NewLine(); return true;
    case SCI_COPY: Copy(); return true;
    case SCI_CUT: Cut(); return true;
    case SCI_PASTE: Paste(); return true;
    case SCI_SELECTALL: SelectAll(); return true;
    default: return false;
  }
}

void PaneEditor::ClaimPrimarySelection() {
  QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard->supportsSelection() || SendScintilla(SCI_GETSELECTIONEMPTY) != 0) return;
  // A fresh claim also tells the editor it owns the primary selection again,
  // which decides the colour it draws the selection in.
  clipboard->setMimeData(new Utf8MimeData(this), QClipboard::Selection);
}

void PaneEditor::OnSelectionChanged(bool selected) {
  if (selected || m_bMovingSelection) return;
  QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard->supportsSelection() || !clipboard->ownsSelection()) return;
  const auto* offered = dynamic_cast<const Utf8MimeData*>(clipboard->mimeData(QClipboard::Selection));
  if (offered && offered->IsSelectionOf(this)) clipboard->clear(QClipboard::Selection);
}

QMimeData* PaneEditor::toMimeData(const QByteArray&, bool) const { return new Utf8MimeData(this); }

QByteArray PaneEditor::fromMimeData(const QMimeData* source, bool& rectangular) const {
  rectangular = false;
  QByteArray bytes = SourceUtf8(source);
  if (!m_bBreaking) return bytes;
  // Only a drop asks for this: the editor inserts the text as it is, so it
  // gets CR LF line breaks and display breaks here (dropEvent notes them).
  std::string text = WithCrLf({bytes.constData(), static_cast<size_t>(bytes.size())});
  if (std::optional<std::string> broken = WithDisplayBreaks(text, BreakFinder())) text = *std::move(broken);
  return {text.data(), static_cast<qsizetype>(text.size())};
}

void PaneEditor::dropEvent(QDropEvent* event) {
  m_bHasBreaks = m_bHasBreaks || m_bBreaking;
  QsciScintillaBase::dropEvent(event);
}

void PaneEditor::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  if (!m_bBreaking || (!commit.contains(u'\r') && !commit.contains(u'\n'))) {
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

void PaneEditor::mousePressEvent(QMouseEvent* event) {
  const long x = static_cast<long>(event->position().x());
  const long y = static_cast<long>(event->position().y());
  const long at = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(x), y);
  QClipboard* clipboard = QApplication::clipboard();
  if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
    // The pane pastes the primary selection itself: the editor empties the
    // selection first, which gives up a primary selection read lazily from
    // it, and would insert long lines without display breaks.
    if (SendScintilla(SCI_GETREADONLY) == 0) {
      const QByteArray bytes = SourceUtf8(clipboard->mimeData(QClipboard::Selection));
      SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(at));
      if (!bytes.isEmpty()) InsertUtf8(bytes);
      event->accept();
      return;
    }
  }
  if (event->button() != Qt::LeftButton) {
    QsciScintillaBase::mousePressEvent(event);
    return;
  }
  const long start = SendScintilla(SCI_GETSELECTIONSTART);
  const long end = SendScintilla(SCI_GETSELECTIONEND);
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  m_bPressInSelection = !shift && start < end && at >= start && at < end;
  // A press soon after a double click is the third click of a triple one.
  m_bSelectingUnits = m_doubleClick.isValid() && m_doubleClick.elapsed() < QApplication::doubleClickInterval();
  WatchAutoscroll(!m_bPressInSelection && !m_bSelectingUnits);
  if (!shift || m_bSelectingUnits) {
    QsciScintillaBase::mousePressEvent(event);
    return;
  }
  // Shift+click keeps the anchor and moves the caret to the click. The
  // editor copies the new selection for the primary selection; with the
  // anchor at the click for the call, the copy is empty.
  const long anchor = SendScintilla(SCI_GETANCHOR);
  m_bMovingSelection = true;
  SendScintilla(SCI_SETSELECTIONNANCHOR, 0UL, at);
  QsciScintillaBase::mousePressEvent(event);
  if (SendScintilla(SCI_GETANCHOR) == at) SendScintilla(SCI_SETSELECTIONNANCHOR, 0UL, anchor);
  m_bMovingSelection = false;
  ClaimPrimarySelection();
}

template <typename Handler>
void PaneEditor::KeepingAnchor(Handler handler) {
  const long anchor = SendScintilla(SCI_GETANCHOR);
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  m_bMovingSelection = true;
  SendScintilla(SCI_SETSELECTIONNANCHOR, 0UL, caret);
  handler();
  if (SendScintilla(SCI_GETANCHOR) == caret) SendScintilla(SCI_SETSELECTIONNANCHOR, 0UL, anchor);
  m_bMovingSelection = false;
  if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0) {
    OnSelectionChanged(false);
  } else {
    ClaimPrimarySelection();
  }
}

void PaneEditor::mouseDoubleClickEvent(QMouseEvent* event) {
  m_bSelectingUnits = event->button() == Qt::LeftButton;
  m_bPressInSelection = false;
  m_doubleClick.start();
  QsciScintillaBase::mouseDoubleClickEvent(event);
}

void PaneEditor::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || m_bPressInSelection || m_bSelectingUnits) {
    // Hovering, a drag of the selection, or selecting by words or lines.
    QsciScintillaBase::mouseMoveEvent(event);
    return;
  }
  KeepingAnchor([&] { QsciScintillaBase::mouseMoveEvent(event); });
}

void PaneEditor::WatchAutoscroll(bool watch) {
  if (watch == m_bWatchingAutoscroll) return;
  m_bWatchingAutoscroll = watch;
  if (watch) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

bool PaneEditor::eventFilter(QObject* watched, QEvent* event) {
  // While a drag holds the mouse outside the text, the editor's scroll timer
  // extends the selection on every tick and copies all of it for the primary
  // selection. Its timer events reach the editor's internal object, not the
  // pane: each is run with the anchor at the caret, as a drag's moves are.
  if (m_bWatchingAutoscroll && !m_bInTick && event->type() == QEvent::Timer &&
      qstrcmp(watched->metaObject()->className(), "QsciScintillaQt") == 0) {
    m_bInTick = true;
    KeepingAnchor([&] { watched->event(event); });
    m_bInTick = false;
    return true;
  }
  return QsciScintillaBase::eventFilter(watched, event);
}

void PaneEditor::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) WatchAutoscroll(false);
  if (event->button() != Qt::LeftButton || m_bPressInSelection || m_bSelectingUnits) {
    QsciScintillaBase::mouseReleaseEvent(event);  // a click into the selection empties it
    m_bPressInSelection = false;
    return;
  }
  KeepingAnchor([&] { QsciScintillaBase::mouseReleaseEvent(event); });
}

bool PaneEditor::event(QEvent* event) {
  if (event->type() == QEvent::Paint) {
    const bool handled = QsciScintillaBase::event(event);
    PaintFrame();
    return handled;
  }
  if (event->type() == QEvent::ShortcutOverride) {
    // Alt+letter is the dialog's access keys (生成(&G), 保存(&S)), not text.
    const auto modifiers = static_cast<QKeyEvent*>(event)->modifiers();
    if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier)) {
      event->ignore();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      if (key->modifiers() & Qt::ControlModifier) {
        InsertTab();
      } else {
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        QWidget::focusNextPrevChild(forward);
      }
      return true;
    }
  }
  return QsciScintillaBase::event(event);
}

void PaneEditor::PaintFrame() {
  // The whole ring between the edge and the text is painted, not only the
  // frame's lines: at a fractional scale the text's edge falls between
  // device pixels, and an unpainted ring shows the window's colour there.
  QPainter painter(this);
  QStyleOptionFrame option;
  option.initFrom(this);
  option.lineWidth = frameWidth();
  option.state |= QStyle::State_Sunken;
  if (frameShadow() == QFrame::Sunken) {
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    return;
  }
  painter.fillRect(rect(), palette().color(QPalette::Base));
  const QColor line = palette().color(hasFocus() ? QPalette::Highlight : QPalette::Mid);
  const int edge = frameWidth();
  painter.fillRect(QRect(0, 0, width(), edge), line);
  painter.fillRect(QRect(0, height() - edge, width(), edge), line);
  painter.fillRect(QRect(0, 0, edge, height()), line);
  painter.fillRect(QRect(width() - edge, 0, edge, height()), line);
}

void PaneEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->ignore();  // the dialog's Cancel
    return;
  }
  if (const std::optional<unsigned> command = BoundCommand(*event); command && RunOwnCommand(*command)) {
    event->accept();
    return;
  }
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
    // A command key the pane has no binding for must not type its letter
    // (some platforms and QTest send Ctrl+D with the text "d").
    QKeyEvent bare(event->type(), event->key(), event->modifiers(), event->nativeScanCode(), event->nativeVirtualKey(),
                   event->nativeModifiers(), QString(), event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QsciScintillaBase::keyPressEvent(&bare);
    event->setAccepted(bare.isAccepted());
    return;
  }
  // The editor types a key's text only when it is one UTF-16 unit, so a
  // character beyond the Basic Multilingual Plane would vanish.
  const QString text = event->text();
  if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })) {
    if (SendScintilla(SCI_GETREADONLY) == 0) {
      SendScintilla(SCI_REPLACESEL, 0UL, text.toUtf8().constData());
      SendScintilla(SCI_SCROLLCARET);
    }
    event->accept();
    return;
  }
  QsciScintillaBase::keyPressEvent(event);
}

void PaneEditor::changeEvent(QEvent* event) {
  QsciScintillaBase::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) ApplyLook();
}

void PaneEditor::contextMenuEvent(QContextMenuEvent* event) {
  const bool hasSelection = SendScintilla(SCI_GETSELECTIONEMPTY) == 0;
  const bool editable = SendScintilla(SCI_GETREADONLY) == 0;
  QMenu menu(this);
  QAction* undo = menu.addAction(EditText("&Undo"), this, [this] { SendScintilla(SCI_UNDO); });
  undo->setEnabled(editable && SendScintilla(SCI_CANUNDO) != 0);
  QAction* redo = menu.addAction(EditText("&Redo"), this, [this] { SendScintilla(SCI_REDO); });
  redo->setEnabled(editable && SendScintilla(SCI_CANREDO) != 0);
  menu.addSeparator();
  menu.addAction(EditText("Cu&t"), this, &PaneEditor::Cut)->setEnabled(editable && hasSelection);
  menu.addAction(EditText("&Copy"), this, &PaneEditor::Copy)->setEnabled(hasSelection);
  menu.addAction(EditText("&Paste"), this, &PaneEditor::Paste)
      ->setEnabled(editable && SendScintilla(SCI_CANPASTE) != 0);
  menu.addAction(EditText("Delete"), this, [this] { SendScintilla(SCI_CLEAR); })->setEnabled(editable && hasSelection);
  menu.addSeparator();
  menu.addAction(EditText("Select All"), this, &PaneEditor::SelectAll)->setEnabled(!IsEmpty());
  menu.exec(event->globalPos());
}

std::u16string PaneEditor::Range(long start, long end) const {
  if (end <= start) return {};
  const char* bytes = static_cast<const char*>(
      reinterpret_cast<void*>(SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start)));
  std::u16string text = QString::fromUtf8(bytes, end - start).toStdU16String();
  if (m_bHasBreaks) RemoveDisplayBreaks(text, ByteAt(start - 1));
  return text;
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
  const QString before = QString::fromStdU16String(Range(lineStart, caret));
  switch (query) {
    case Qt::ImSurroundingText: return QString::fromStdU16String(Range(lineStart, lineEnd));
    case Qt::ImCursorPosition: return static_cast<int>(before.size());
    case Qt::ImAnchorPosition: return static_cast<int>(Range(lineStart, anchor).size());
    case Qt::ImCurrentSelection:
      return QString::fromStdU16String(Range(std::min(anchor, caret), std::max(anchor, caret)));
    case Qt::ImTextBeforeCursor: return before;
    case Qt::ImTextAfterCursor: return QString::fromStdU16String(Range(caret, lineEnd));
    default: return {};
  }
}

}  // namespace plenwick::ui
