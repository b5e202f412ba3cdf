// What assistive technology (a screen reader, through AT-SPI) sees of a text
// pane: an editable text whose offsets count UTF-16 units, as Qt's
// accessibility does. Every answer costs the same however long the text is:
// offsets and positions are converted through the editor's line index of
// UTF-16 units, which the pane holds only while assistive technology is
// active (QAccessible::isActive()), so that nobody else pays its memory.
// A long line's display breaks (display_breaks.h) are left out: offsets,
// texts, counts and change events are those of the text, as Save writes it
// and Copy copies it. A line, though, is the line as shown (a display line,
// as GTK's text views answer): a line shown in pieces reads piece by piece,
// and so does a wrapped line row by row; its paragraph is the whole line.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QObject>
#include <QString>

#include <optional>

namespace plenwick::ui {

class PaneEditor;

class PaneAccessibility;

class PaneAccessible final : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
 public:
  PaneAccessible(PaneEditor* pane, PaneAccessibility* accessibility);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  // The name and description are the TextPane's, which holds the editor.
  QString text(QAccessible::Text t) const override;

  // QAccessibleTextInterface
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  // QAccessibleEditableTextInterface
  void deleteText(int startOffset, int endOffset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int startOffset, int endOffset, const QString& text) override;

 private:
  PaneEditor* Pane() const;
  long Send(unsigned message, unsigned long wParam = 0, long lParam = 0) const;
  // Conversions between offsets and the editor's positions, clamped to the
  // text; they build the line index first if it is missing.
  long PositionOf(int offset) const;
  int OffsetOf(long position) const;
  long NextCharacter(long position) const;
  long PreviousCharacter(long position) const;
  // The boundaries of the unit of `boundaryType` around `position`; false
  // when there is none (an empty text).
  bool UnitAt(long position, QAccessible::TextBoundaryType boundaryType, long* start, long* end) const;
  // The unit at `offset`, or the one before or after it.
  enum class Neighbour { None, Before, After };
  QString UnitNear(int offset, QAccessible::TextBoundaryType boundaryType, Neighbour neighbour, int* startOffset,
                   int* endOffset) const;
  // The display line around `position`.
  void DisplayLineAt(long position, long* start, long* end) const;
  // The word at `offset`, or the one before or after it.
  QString WordNear(int offset, Neighbour neighbour, int* startOffset, int* endOffset) const;
  static constexpr int kWordReach = 4096;
  // The text from `start` to `end` with its offsets.
  QString Unit(long start, long end, int* startOffset, int* endOffset) const;

  PaneAccessibility* m_accessibility;
};

// The TextPane around the editor: a container without a name or focus of
// its own (both are the editor's), so that a screen reader announces the
// pane once, by its editor.
class PaneHolderAccessible final : public QAccessibleWidget {
 public:
  explicit PaneHolderAccessible(QWidget* pane);

  QString text(QAccessible::Text t) const override;
  QAccessible::State state() const override;
};

// Keeps a pane's line index and its change notifications in step with
// assistive technology, and reports the pane's edits and caret moves to it.
// A child of the pane.
class PaneAccessibility final : public QObject, public QAccessible::ActivationObserver {
 public:
  explicit PaneAccessibility(PaneEditor* pane);
  ~PaneAccessibility() override;

  void accessibilityActiveChanged(bool active) override;

  // The pane's accessible interface (for Qt's accessibility factory).
  QAccessibleInterface* CreateInterface();
  // Builds the line index if it is missing: the interface may be asked
  // before assistive technology is reported active, or after it has gone.
  void EnsureIndexed();

  // Around a replacement of the whole text: building the index once
  // afterwards is cheaper than keeping it through millions of new lines, and
  // the replacement is reported as one change.
  void BeginReplace();
  void EndReplace();

  // Insertions or deletions longer than this (in UTF-16 units, a generated
  // result or a paste of one) are reported by the caret's move alone: the
  // event would carry the whole text over the accessibility bus.
  static constexpr int kLargestReportedChange = 65536;

 private:
  void OnModified(int position, int modificationType, int length);
  void OnUpdateUi(int updated);
  void ReportPendingInsertion();
  void ReportCaret();

  PaneEditor* m_pane;
  void SetIndexed(bool indexed);

  bool m_active = false;
  bool m_indexed = false;
  bool m_replacing = false;
  // The text before a replacement, when short enough to report.
  std::optional<QString> m_replacedText;
  // An insertion announced by the editor before it happened; reported
  // before the next change and after the event that made it.
  long m_pendingPosition = -1;
  long m_pendingLength = 0;
  int m_pendingOffset = 0;
  bool m_reportQueued = false;
  int m_lastCaret = -1;
};

}  // namespace plenwick::ui
