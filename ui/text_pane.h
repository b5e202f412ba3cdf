// A multi-line text pane of the dialog on a Scintilla editor, made to look
// and behave like a plain multi-line field:
//   - no margins, line numbers or caret-line highlight; the widget's font and
//     palette; UTF-8 inside, CR LF line breaks (Enter inserts CR LF and the
//     text read back keeps them);
//   - only the usual edit keys (moves, selections, delete, undo/redo,
//     clipboard, select all, Enter); Tab and Shift+Tab move the focus,
//     Ctrl+Tab inserts a tab, Escape goes to the dialog;
//   - a context menu of the usual edit commands in the interface language.
//
// It also avoids the editor's costs on large texts (millions of lines):
//   - no accessibility interface that counts characters from the start of
//     the document, and no per-edit modification notifications (the editor
//     computes an accessibility offset from the document start for each);
//     changes are tracked through the save point instead;
//   - the input method's surrounding text is the current line only;
//   - word wrap only where asked for (the result pane never wraps).
#pragma once

#include <Qsci/qsciscintillabase.h>

#include <cstdint>
#include <string>
#include <string_view>

class QContextMenuEvent;
class QEvent;
class QKeyEvent;

namespace plenwick::ui {

class TextPane : public QsciScintillaBase {
  Q_OBJECT

 public:
  enum class Wrap { None, Word };

  explicit TextPane(Wrap wrap, QWidget* parent = nullptr);

  // The whole text, line breaks as CR LF.
  [[nodiscard]] std::u16string Text() const;
  // The whole text as the editor holds it (UTF-8, line breaks as typed or
  // set), without a copy. Valid until the text next changes.
  [[nodiscard]] std::string_view Utf8() const;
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

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 public:
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  void ApplyLook();
  void BindEditKeys();
  void InsertTab();
  [[nodiscard]] std::u16string Range(long start, long end) const;

  bool m_bSetSinceSync = false;
};

// Makes the accessibility layer describe panes as plain editable fields,
// without a text interface that walks the document. Panes call it themselves;
// it is idempotent.
void InstallPaneAccessibility();

}  // namespace plenwick::ui
