// The pane's keys and edit commands: which keys it has, the commands it
// runs itself (moves that extend the selection, deletions and Enter beside
// display breaks, the clipboard, undo across a replacement) and the context
// menu.
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <optional>

#include "ui/pane_editor.h"
#include "ui/pane_mime_data.h"

namespace plenwick::ui {
namespace {

using Sci = QsciScintillaBase;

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
         command == Sci::SCI_SELECTALL || command == Sci::SCI_NEWLINE || command == Sci::SCI_UNDO ||
         command == Sci::SCI_REDO || PlainMove(command) || FindDeletion(command);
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

// The context menu uses the texts of Qt's own line edit, so its wording
// matches the one-line fields' menu in the loaded translation.
QString EditText(const char* source) { return QCoreApplication::translate("QLineEdit", source); }

}  // namespace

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

void PaneEditor::InsertTab() { SendScintilla(SCI_REPLACESEL, "\t"); }

void PaneEditor::Delete(unsigned command, bool backward) {
  m_document.Deleting([&] {
    if (SendScintilla(SCI_GETSELECTIONEMPTY) != 0) {
      // The caret moves across the breaks, so the command reaches the text.
      const long caret = SendScintilla(SCI_GETCURRENTPOS);
      const long from = m_document.PastBreaks(caret, backward);
      if (from != caret) SendScintilla(SCI_SETEMPTYSELECTION, static_cast<unsigned long>(from));
    }
    SendScintilla(command);
  });
}

void PaneEditor::NewLine() {
  const long caret = SendScintilla(SCI_GETCURRENTPOS);
  const bool breakAfter = m_document.IsBreakAt(caret);
  if (SendScintilla(SCI_GETSELECTIONEMPTY) == 0 || (!breakAfter && !m_document.IsBreakAt(caret - 1))) {
    SendScintilla(SCI_NEWLINE);
    return;
  }
  // A line break beside a display break would show an empty line.
  const long start = breakAfter ? caret : caret - 1;
  SendScintilla(SCI_GOTOPOS, static_cast<unsigned long>(m_document.Replace(start, start + 1, "\r\n")));
}

void PaneEditor::Copy() {
  // A selection of display breaks alone holds no text: the clipboard keeps
  // what it had.
  QByteArray text = m_document.SelectedUtf8();
  if (text.isEmpty()) return;
  QApplication::clipboard()->setMimeData(new Utf8MimeData(std::move(text)), QClipboard::Clipboard);
}

void PaneEditor::Cut() {
  if (SendScintilla(SCI_GETREADONLY) != 0 || m_document.SelectedUtf8().isEmpty()) return;
  Copy();
  m_document.Deleting([this] { SendScintilla(SCI_CLEAR); });
}

void PaneEditor::Paste() {
  if (SendScintilla(SCI_GETREADONLY) != 0) return;
  const QByteArray bytes = SourceUtf8(QApplication::clipboard()->mimeData(QClipboard::Clipboard));
  if (!bytes.isEmpty()) InsertUtf8(bytes);
}

void PaneEditor::Undo() {
  if (SendScintilla(SCI_GETREADONLY) == 0) m_document.Undo();
}

void PaneEditor::Redo() {
  if (SendScintilla(SCI_GETREADONLY) == 0) m_document.Redo();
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
    case SCI_UNDO: Undo(); return true;
    case SCI_REDO: Redo(); return true;
    default: return false;
  }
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

void PaneEditor::contextMenuEvent(QContextMenuEvent* event) {
  const bool hasSelection = SendScintilla(SCI_GETSELECTIONEMPTY) == 0;
  const bool editable = SendScintilla(SCI_GETREADONLY) == 0;
  QMenu menu(this);
  QAction* undo = menu.addAction(EditText("&Undo"), this, &PaneEditor::Undo);
  undo->setEnabled(editable && m_document.CanUndo());
  QAction* redo = menu.addAction(EditText("&Redo"), this, &PaneEditor::Redo);
  redo->setEnabled(editable && m_document.CanRedo());
  menu.addSeparator();
  menu.addAction(EditText("Cu&t"), this, &PaneEditor::Cut)->setEnabled(editable && hasSelection);
  menu.addAction(EditText("&Copy"), this, &PaneEditor::Copy)->setEnabled(hasSelection);
  menu.addAction(EditText("&Paste"), this, &PaneEditor::Paste)
      ->setEnabled(editable && SendScintilla(SCI_CANPASTE) != 0);
  menu.addAction(EditText("Delete"), this, [this] { Delete(SCI_CLEAR, false); })->setEnabled(editable && hasSelection);
  menu.addSeparator();
  menu.addAction(EditText("Select All"), this, &PaneEditor::SelectAll)->setEnabled(!m_document.IsEmpty());
  menu.exec(event->globalPos());
}

}  // namespace plenwick::ui
