// The pane's selection: moves that extend it without the editor's copy of
// it, the primary selection offered lazily, and the mouse (clicks, drags and
// their scroll ticks, the middle-click paste).
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QMouseEvent>

#include "ui/pane_editor.h"
#include "ui/pane_mime_data.h"

namespace plenwick::ui {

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

}  // namespace plenwick::ui
