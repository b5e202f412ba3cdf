// A multi-line text pane of the dialog on a Scintilla editor, made to look
// and behave like a plain multi-line field:
//   - no margins, line numbers or caret-line highlight; the widget's font and
//     palette; UTF-8 inside, CR LF line breaks (Enter inserts CR LF and the
//     text read back keeps them);
//   - only the usual edit keys (moves, selections, delete, undo/redo,
//     clipboard, select all, Enter); Tab and Shift+Tab move the focus,
//     Ctrl+Tab inserts a tab, Escape goes to the dialog;
//   - a context menu of the usual edit commands in the interface language;
//   - a key whose text is a surrogate pair (a character beyond the Basic
//     Multilingual Plane from a compose sequence or an on-screen keyboard)
//     types it: the editor types a key's text only when it is one unit.
//
// It also avoids the editor's costs on large texts (millions of lines):
//   - no accessibility interface that counts characters from the start of
//     the document, and no per-edit modification notifications (the editor
//     computes an accessibility offset from the document start for each);
//     changes are tracked through the save point instead. Assistive
//     technology gets an interface of the pane's own (pane_accessible.h),
//     whose costs do not grow with the text;
//   - the input method's surrounding text is the current line only;
//   - word wrap only where asked for (the result pane never wraps);
//   - a selection change never copies the selected text. The editor copies
//     the whole selection into the X11 primary selection on every change of
//     it (Shift+arrow with ten million lines selected: 2 s, 430 MiB); the
//     pane moves selections itself without that copy and offers the primary
//     selection lazily: another program reading it gets the selection as it
//     is then, read from the editor's buffer. The primary selection is given
//     up when the selection becomes empty, as GTK text views do. Mouse drags
//     copy only what each move adds, the editor's scroll ticks while the
//     mouse is held outside the text included; a drag by words or lines
//     (after a double or triple click) is the editor's own and copies its
//     selection at each move;
//   - lines longer than about kDisplayLine bytes are shown split by display
//     breaks, LF bytes that are not part of the text (display_breaks.h):
//     the editor lays out a whole line through Qt's text layout, in pieces it
//     does not cache, whenever the line is shown or changed (a keystroke in a
//     line of 8.9 MB: 7 s), and no setting of this editor changes that. Every
//     read of the text leaves the breaks out; a text with a bare CR or LF is
//     shown without them, and pastes, drops and input-method commits arrive
//     with CR LF line breaks. Backspace and Delete next to a break delete the
//     character beyond it, Enter there replaces it; an arrow key may take an
//     extra step across it, as across a wrapped line's end. The layouts of
//     the lines in view are kept, so a keystroke lays out its own line only;
//   - without display breaks (a bare CR or LF in the text), the caret does not
//     blink while its line is longer than kSteadyCaretLine bytes: every blink
//     repaints the caret's line, and the editor walks the whole line to paint
//     it (a line of 2.6 MB kept 8-11 % of a core busy in an idle window, 0 %
//     without the blink);
//   - Copy holds one UTF-8 copy of the selection (the editor's own makes
//     several and a UTF-16 one: 2.3 s for ten million lines), converted only
//     for a reader that asks for UTF-16; Paste of the pane's own copy
//     inserts it without the editor's two intermediate copies.
#pragma once

#include <QElapsedTimer>
#include <Qsci/qsciscintillabase.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display_breaks.h"

class QAccessibleInterface;
class QByteArray;
class QContextMenuEvent;
class QDropEvent;
class QInputMethodEvent;
class QEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;

namespace plenwick::ui {

class PaneAccessibility;

class TextPane : public QsciScintillaBase {
  Q_OBJECT

 public:
  enum class Wrap { None, Word };

  // Lines longer than this (in bytes) show a caret that does not blink.
  static constexpr long kSteadyCaretLine = 100000;

  explicit TextPane(Wrap wrap, QWidget* parent = nullptr);

  // The whole text, line breaks as CR LF.
  [[nodiscard]] std::u16string Text() const;
  // The whole text as UTF-8 (line breaks as typed or set): a view of the
  // editor's buffer, or, when display breaks had to be left out, of
  // `scratch`. Valid until the text next changes.
  [[nodiscard]] std::string_view Utf8(std::string& scratch) const;
  // Replaces the whole text. Not undoable (like setting a field's text); the
  // caret goes to the start. Counts as a change until MarkSynced(). False,
  // with the pane left empty, when the editor could not hold the text.
  [[nodiscard]] bool SetText(std::u16string_view text);
  // The same in pieces of UTF-8, for a text that is produced as a stream:
  // BeginReplace (with the expected size, to allocate once), AppendUtf8 for
  // each piece, EndReplace. EndReplace returns false, leaving the pane
  // empty, when the editor could not hold the text.
  void BeginReplace(uint64_t utf8Bytes);
  void AppendUtf8(std::string_view bytes);
  [[nodiscard]] bool EndReplace();

  [[nodiscard]] bool IsEmpty() const;
  // Whether the text was edited since the last SetText() or MarkSynced().
  [[nodiscard]] bool ChangedSinceSync() const;
  void MarkSynced();

  // Moves the caret after the last character and scrolls it into view.
  void MoveCaretToEnd();

  // The selected text as the editor holds it (UTF-8), copied.
  [[nodiscard]] QByteArray SelectedUtf8() const;

  // The clipboard commands, as their keys and the context menu run them.
  // Copy and Cut put a copy of the selection on the clipboard; Paste
  // replaces the selection as one undo step.
  void Copy();
  void Cut();
  void Paste();
  void SelectAll();

  // Replaces the bytes from `start` to `end` by `bytes` (UTF-8), as one undo
  // step, with its line breaks made CR LF and display breaks where its lines
  // need them; the caret stays. Returns the length inserted.
  long ReplaceRange(long start, long end, QByteArray bytes);

  // What assistive technology sees of the pane (pane_accessible.h).
  [[nodiscard]] QAccessibleInterface* CreateAccessibleInterface();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

  // The editor asks for these when it claims the primary selection or
  // starts a drag (the clipboard is filled by Copy() alone): the data is
  // the pane's selection, read when someone asks for it; and for the text of
  // a drop.
  QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;
  QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;

 public:
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  void ApplyLook();
  // The frame and focus indication of a one-line field when sunken, else a
  // plain line that shows the focus in the highlight colour.
  void PaintFrame();
  void BindEditKeys();
  void InsertTab();
  [[nodiscard]] std::u16string Range(long start, long end) const;

  // Runs a command of the key table that the pane runs itself; false for
  // the editor's own.
  bool RunOwnCommand(unsigned command);
  // A selection-extending move: the caret moves, the anchor stays.
  void ExtendSelection(unsigned move);
  // Replaces the selection by `bytes` (UTF-8), as one undo step, with its
  // line breaks made CR LF and display breaks where its lines need them.
  void InsertUtf8(QByteArray bytes);
  // The text of a clipboard, primary selection or drop, as UTF-8.
  [[nodiscard]] QByteArray SourceUtf8(const QMimeData* source) const;
  // Appends to the editor's text during a replacement.
  void AppendRaw(std::string_view bytes);
  [[nodiscard]] char ByteAt(long position) const;
  // Whether a display break is at `position`.
  [[nodiscard]] bool IsBreakAt(long position) const;
  // Backspace or Delete (by character or word), acting on the text beyond a
  // display break next to the caret.
  void Delete(unsigned command, bool backward);
  // Enter: a line break, which replaces a display break next to the caret.
  void NewLine();
  void ClaimPrimarySelection();
  // Runs the editor's handling of a mouse event that ends by setting the
  // selection from its anchor (a drag, a release), with the anchor at the
  // caret for the call, so that the editor's copy of the selection holds
  // only what the event adds.
  template <typename Handler>
  void KeepingAnchor(Handler handler);
  void OnSelectionChanged(bool selected);
  // Runs the editor's scroll ticks during a drag of the mouse (an
  // application-wide event filter while the left button is down).
  void WatchAutoscroll(bool watch);
  // Stops or restarts the caret's blink for the length of its line.
  void UpdateCaretBlink();

  bool m_bSetSinceSync = false;
  // The text is CR-LF-only apart from display breaks, so lines may be broken.
  bool m_bBreaking = true;
  // Display breaks may be in the text: reading it must leave them out.
  bool m_bHasBreaks = false;
  // During a replacement: where its breaks go, the editor's positions of the
  // breaks inserted so far (removed again if the text turns out to hold a
  // bare CR or LF) and the length appended.
  BreakFinder m_replaceBreaks;
  std::vector<long> m_replaceBreakPositions;
  long m_nAppended = 0;
  long m_nCaretPeriod = 0;  // the editor's blink period, restored on short lines
  // The pane is moving a selection itself: the editor's interim empty
  // selection must not give up the primary selection.
  bool m_bMovingSelection = false;
  // The last left press fell inside the selection: the editor may start a
  // drag of it, which needs the selection untouched.
  bool m_bPressInSelection = false;
  // A double or triple click selects by words or lines: the editor keeps
  // anchors of its own for that, which the pane leaves alone.
  bool m_bSelectingUnits = false;
  QElapsedTimer m_doubleClick;
  bool m_bWatchingAutoscroll = false;
  bool m_bInTick = false;
  PaneAccessibility* m_accessibility = nullptr;  // a child
};

// Makes the accessibility layer describe panes through their own interface
// (pane_accessible.h) instead of the editor's, which counts characters from
// the start of the document. Panes call it themselves; it is idempotent.
void InstallPaneAccessibility();

}  // namespace plenwick::ui
