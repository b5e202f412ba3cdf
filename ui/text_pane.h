// A multi-line text pane of the dialog, made to look and behave like a plain
// multi-line field. The pane is a plain widget (the one the dialog places and
// names); a Scintilla editor inside it (pane_editor.h) fills it, takes its
// focus and does the work. Callers see only the calls below. The pane has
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

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class QResizeEvent;

namespace plenwick::ui {

class PaneEditor;

class TextPane : public QWidget {
  Q_OBJECT

 public:
  enum class Wrap { None, Word };
  // A one-line field's sunken frame, or a plain line that takes the
  // highlight colour with the focus (the editor paints either).
  enum class Frame { Sunken, Plain };

  explicit TextPane(Wrap wrap, Frame frame = Frame::Sunken, QWidget* parent = nullptr);

  // The whole text, line breaks as CR LF.
  [[nodiscard]] std::u16string Text() const;
  // The whole text as UTF-8 (line breaks as typed or set), handed to
  // `piece` in views of the editor's buffer between display breaks, without
  // a copy; stops when `piece` returns false. Views are valid during the
  // call.
  void ForEachUtf8Piece(const std::function<bool(std::string_view)>& piece) const;
  // Replaces the whole text. Not undoable (like setting a field's text); the
  // caret goes to the start; the text is not saved (IsSaved()). False,
  // with the pane left empty, when the editor could not hold the text.
  [[nodiscard]] bool SetText(std::u16string_view text);
  // The same in pieces of UTF-8, for a text that is produced as a stream:
  // BeginReplace (with the expected size, to allocate once), AppendUtf8 for
  // each piece, EndReplace. EndReplace returns false, leaving the pane
  // empty, when the editor could not hold the text. The text replaced, and
  // those it replaced in turn, stay for the pane's undo while together they
  // hold at most `keptBytes` UTF-8 bytes, the oldest dropped first: undo at
  // the start of a text's own edits brings back the text it replaced, as it
  // was, and redo the one that replaced it.
  void BeginReplace(uint64_t utf8Bytes, uint64_t keptBytes = 0);
  void AppendUtf8(std::string_view bytes);
  [[nodiscard]] bool EndReplace();
  // The size of the text in the editor, in UTF-8 bytes.
  [[nodiscard]] uint64_t Utf8Size() const;
  // The texts kept for undo and redo across replacements.
  [[nodiscard]] size_t KeptTexts() const;

  [[nodiscard]] bool IsEmpty() const;
  // A read-only pane takes no edit from the keyboard, the mouse, the
  // clipboard or assistive technology; its text may still be set.
  void SetReadOnly(bool readOnly);
  // The editor's save point: MarkSaved() once the text is saved; IsSaved()
  // while the pane shows that text again, edits made since undone, a
  // replacement undone and redone (pane_document.h).
  void MarkSaved();
  [[nodiscard]] bool IsSaved() const;

  // Paints the text now, laying out the lines in view, instead of at the
  // next turn of the event loop.
  void RepaintNow();

  // The pane that `widget` is or that holds it as its editor; null for any
  // other widget (the focus widget is the editor when a pane has the focus).
  [[nodiscard]] static const TextPane* Of(const QWidget* widget);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TextPaneTestApi;  // the tests' access to the editor

  PaneEditor* m_editor;  // a child, filling the pane
};

}  // namespace plenwick::ui
