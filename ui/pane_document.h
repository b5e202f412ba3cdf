// The text of a text pane (text_pane.h) as its editor holds it, and the one
// place that knows about display breaks (display_breaks.h): which LF bytes
// are breaks, whether the text may hold any, where new ones go, and how every
// read leaves them out. Everything that reads or writes a pane's text goes
// through here.
//
// It also keeps the texts whole replacements replaced, as many as asked
// for, so that undo and redo reach across the replacements: undo at the
// start of a text's own edits brings back the text it replaced, edits and
// their history included, and so on back to the oldest kept; redo at the end
// of a text's edits the one that replaced it. Each text is an editor
// document of its own, with its own undo history.
//
// Example, with the breaks of display_breaks.h: after Replace(0, 0, a line of
// 3,000 bytes of "No.{n}, ") the editor holds three lines; Text() and
// Utf8(0, Length()) read back the 3,000 bytes, and a selection across the
// breaks copies without them.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/display_breaks.h"

class QsciScintillaBase;

namespace plenwick::ui {

class PaneDocument {
 public:
  explicit PaneDocument(QsciScintillaBase& editor);
  ~PaneDocument();
  PaneDocument(const PaneDocument&) = delete;
  PaneDocument& operator=(const PaneDocument&) = delete;

  // Called with true before and false after the whole text is replaced or
  // swapped (for what keeps an index of the text).
  void SetReplaceObserver(std::function<void(bool)> observer) { m_observer = std::move(observer); }

  // Reading. Positions are the editor's: byte offsets, display breaks
  // counted.
  [[nodiscard]] long Length() const;
  // The editor's bytes from `start` to `end`, display breaks included,
  // without a copy; valid until the text changes.
  [[nodiscard]] std::string_view Bytes(long start, long end) const;
  [[nodiscard]] char ByteAt(long position) const;
  // The whole text, line breaks as CR LF.
  [[nodiscard]] std::u16string Text() const;
  // The whole text as UTF-8, handed to `piece` in views between display
  // breaks; stops when `piece` returns false.
  void ForEachUtf8Piece(const std::function<bool(std::string_view)>& piece) const;
  // The text from `start` to `end`, without display breaks.
  [[nodiscard]] QByteArray Utf8(long start, long end) const;
  [[nodiscard]] std::u16string Utf16(long start, long end) const;
  [[nodiscard]] QByteArray SelectedUtf8() const;
  // Whether the text shows nothing (display breaks alone show nothing).
  [[nodiscard]] bool IsEmpty() const;

  // The number of display breaks before editor line `line` (each ends a
  // line), for converting the editor's positions into offsets of the text.
  // Learnt by scanning the text once and kept, from the first line that
  // ForgetBreaksFrom() names on: who asks must call it before every change
  // of the text.
  [[nodiscard]] long BreaksBeforeLine(long line) const;
  void ForgetBreaksFrom(long position);

  // Whether a display break is at `position`.
  [[nodiscard]] bool IsBreakAt(long position) const;
  // `position` moved across the display breaks next to it, backward or
  // forward.
  [[nodiscard]] long PastBreaks(long position, bool backward) const;

  // Replaces the bytes from `start` to `end` by `bytes` (UTF-8), as one undo
  // step, with its line breaks made CR LF and display breaks where its lines
  // need them; breaks left with nothing on their line are removed. Returns
  // the position after the inserted text.
  long Replace(long start, long end, QByteArray bytes);
  // Runs `edit`, an editor command that deletes, as one undo step, and then
  // removes the display breaks it left beside the caret with nothing on
  // their line.
  void Deleting(const std::function<void()>& edit);

  // Replaces the whole text in pieces: BeginReplace (with the expected size,
  // to allocate once), Append for each piece, EndReplace. The text replaced
  // and those it replaced in turn are kept for undo, newest first, while
  // together they hold at most `keptBytes` UTF-8 bytes (the oldest are
  // dropped first; 0 keeps none, and the new text has no history); the texts
  // undone before are dropped. EndReplace returns false, leaving the text
  // empty, when the editor could not hold it.
  static constexpr uint64_t kKeepAll = UINT64_MAX;
  void BeginReplace(uint64_t utf8Bytes, uint64_t keptBytes);
  // The texts kept for undo and redo across replacements, and their bytes.
  [[nodiscard]] size_t KeptTexts() const { return m_older.size() + m_newer.size(); }
  [[nodiscard]] uint64_t KeptBytes() const;
  void Append(std::string_view bytes);
  [[nodiscard]] bool EndReplace();
  // Replaces the whole text without history; false, leaving it empty, when
  // the editor could not hold it.
  [[nodiscard]] bool SetText(std::u16string_view text);

  // Undo and redo, across a kept replacement too.
  [[nodiscard]] bool CanUndo() const;
  [[nodiscard]] bool CanRedo() const;
  void Undo();
  void Redo();

  // The save point: MarkSaved() when the text has been saved; IsSaved()
  // while the text shown is that text with its edits since undone, or
  // undone and redone again (the editor's save point, of the editor
  // document then shown). A replacement is another document, unsaved until
  // marked, however it came to be shown.
  void MarkSaved();
  [[nodiscard]] bool IsSaved() const;

 private:
  // An editor document that is not shown, with what is known of its breaks.
  struct Held {
    void* document = nullptr;
    uint64_t serial = 0;  // which of the documents it is
    uint64_t bytes = 0;   // its length when it was put aside
    bool breaking = true;
    bool hasBreaks = false;
  };

  long Send(unsigned message, unsigned long wParam = 0, long lParam = 0) const;
  // Shows a fresh, empty document.
  void ShowNewDocument();
  // The shown document and its state, kept with a reference of ours.
  [[nodiscard]] Held Hold() const;
  // Shows a held document, giving its reference to the editor.
  void Show(Held held);
  static void Release(QsciScintillaBase& editor, Held& held);
  static void ReleaseAll(QsciScintillaBase& editor, std::vector<Held>& held);
  // Shows the last of `from` (taking it out) and puts the text shown until
  // now at the end of `to`: undo or redo across a kept replacement.
  void SwapIn(std::vector<Held>& from, std::vector<Held>& to);
  void AppendRaw(std::string_view bytes);
  // The editor zero-fills the `room` it allocates for a replacement, which
  // makes all of it resident at once; its pages are given back (reading as
  // zeros again), so that a large text takes memory as it arrives and its
  // peak while the editor's line index grows is the text so far.
  void ReleaseUnwrittenPages(uint64_t room);
  // Removes display breaks at `position` or just before it that have
  // nothing on one side of them up to a line end.
  // Moves `position` back when it removes the one before it.
  void RemoveEmptyBreaks(long& position);

  QsciScintillaBase& m_editor;
  std::function<void(bool)> m_observer;
  // The text is CR-LF-only apart from display breaks, so lines may be broken.
  bool m_bBreaking = true;
  // Display breaks may be in the text: reading it must leave them out.
  bool m_bHasBreaks = false;
  // The documents made so far, which of them is shown, and which was last
  // saved (0: none).
  uint64_t m_nDocuments = 0;
  uint64_t m_nShown = 0;
  uint64_t m_nSaved = 0;
  // The texts kept replacements replaced, the oldest first, and the texts
  // undone to get back to them, the next to redo last.
  std::vector<Held> m_older;
  std::vector<Held> m_newer;
  // The editor lines below m_nKnownLines that end in a display break.
  mutable std::vector<long> m_brokenLines;
  mutable long m_nKnownLines = 0;
  // During a replacement: where its breaks go, the positions of the breaks
  // inserted so far (removed again if the text turns out to hold a bare CR
  // or LF) and the length appended.
  BreakFinder m_replaceBreaks;
  std::vector<long> m_replaceBreakPositions;
  long m_nAppended = 0;
};

}  // namespace plenwick::ui
