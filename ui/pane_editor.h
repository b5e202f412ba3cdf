// The editor inside a TextPane (text_pane.h, which describes how the pane
// looks and behaves): a Scintilla editor that fills the pane and takes its
// focus. Only the pane, its accessibility and the tests include this header;
// everyone else sees the pane's own calls. Its text is read and written
// through its PaneDocument (pane_document.h).
//
// Its work lies in one file per concern: pane_editor.cpp (set-up, look,
// events), pane_editor_keys.cpp (keys and edit commands),
// pane_editor_selection.cpp (selection, the primary selection, the mouse),
// pane_editor_drop.cpp (text arriving from a clipboard or a drag) and
// pane_editor_input_method.cpp.
#pragma once

#include <Qsci/qsciscintillabase.h>
#include <QElapsedTimer>

#include <string>

#include "ui/pane_document.h"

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

class PaneEditor : public QsciScintillaBase {
  Q_OBJECT

 public:
  // Lines longer than this (in bytes) show a caret that does not blink.
  static constexpr long kSteadyCaretLine = 100000;

  // `wordWrap`: lines wrap at words instead of scrolling sideways.
  explicit PaneEditor(bool wordWrap, QWidget* parent = nullptr);

  [[nodiscard]] PaneDocument& Document() { return m_document; }
  [[nodiscard]] const PaneDocument& Document() const { return m_document; }

  // Moves the caret after the last character and scrolls it into view.
  void MoveCaretToEnd();

  // The clipboard commands, as their keys and the context menu run them.
  // Copy and Cut put a copy of the selection on the clipboard; Paste
  // replaces the selection as one undo step.
  void Copy();
  void Cut();
  void Paste();
  void SelectAll();

  void Undo();
  void Redo();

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

  PaneDocument m_document;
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
