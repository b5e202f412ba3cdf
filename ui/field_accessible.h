// What assistive technology sees of a one-line field of the dialog
// (DialogEdit): what Qt's own line edit interface offers, with two of its
// answers mended. Words come from word_units.h: Qt's search for them never
// returns at the end of a text that ends in a word, and the window froze
// when a screen reader asked there. A field has one plain style: its
// attributes run over the whole text; Qt's empty run at each offset made a
// screen reader speak a field's text without its last character.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

class QLineEdit;

namespace plenwick::ui {

class FieldAccessible final : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
 public:
  explicit FieldAccessible(QLineEdit* field);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text t, const QString& text) override;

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
  QLineEdit* Field() const;
  // The text as shown: a password field's is its mask characters.
  QString Shown() const;
  // The unit of `boundaryType` at `offset` (step 0), or the one before (-1)
  // or after (+1) it.
  QString UnitNear(int offset, QAccessible::TextBoundaryType boundaryType, int step, int* startOffset,
                   int* endOffset) const;
};

// Gives the dialog's fields (DialogEdit) a FieldAccessible; once is enough.
void InstallFieldAccessibility();

}  // namespace plenwick::ui
