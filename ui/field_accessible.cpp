/*
 * Gives assistive technology an interface for the dialog's one-line fields: once
 * InstallFieldAccessibility has registered the factory, each DialogEdit gets a FieldAccessible
 * that reads its field live through Field() on every call. Text queries go through Shown(), so a
 * password field only ever exposes mask characters. The before, at and after queries all funnel
 * into UnitNear with step -1, 0 or +1. Edits made through the interface replace the field's whole
 * text.
 */
#include "ui/field_accessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QRect>
#include <QValidator>

#include <algorithm>

#include "ui/dialog_edit.h"
#include "ui/word_units.h"

namespace plenwick::ui {
namespace {

QAccessibleInterface* FieldAccessibleFactory(const QString& className, QObject* object) {
  // A null answer lets Qt go on to the next factory; only a widget asked about under DialogEdit's
  // exact class name gets this interface.
  if (!object || !object->isWidgetType()) return nullptr;
  if (className != QLatin1String(DialogEdit::staticMetaObject.className())) return nullptr;
  return new FieldAccessible(static_cast<QLineEdit*>(object));
}

}  // namespace

void InstallFieldAccessibility() {
  // A function-local static is initialised once, so repeated calls never register the factory
  // twice.
  static const bool installed = [] {
    // Factories installed later are asked first: this one before Qt's.
    QAccessible::installFactory(FieldAccessibleFactory);
    return true;
  }();
  (void)installed;
}

FieldAccessible::FieldAccessible(QLineEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {
  addControllingSignal(QStringLiteral("textChanged(const QString&)"));
  addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit* FieldAccessible::Field() const { return static_cast<QLineEdit*>(widget()); }

QString FieldAccessible::Shown() const {
  const QLineEdit* field = Field();
  // NoEcho shows nothing; the password modes show one '*' per UTF-16 unit, so "ab" plus an emoji
  // (4 units) gives "****".
  switch (field->echoMode()) {
    case QLineEdit::Normal: return field->text();
    case QLineEdit::NoEcho: return {};
    case QLineEdit::Password:
    case QLineEdit::PasswordEchoOnEdit: break;
  }
  return QString(field->text().size(), u'*');
}

void* FieldAccessible::interface_cast(QAccessible::InterfaceType type) {
  // Each pointer is cast to its own base so that it is adjusted to that subobject; the caller uses
  // it as that interface type.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State FieldAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.readOnly = Field()->isReadOnly();
  state.editable = !state.readOnly;
  // NoEcho counts as a password edit too, since any mode other than Normal hides the text.
  state.passwordEdit = Field()->echoMode() != QLineEdit::Normal;
  state.selectableText = true;
  return state;
}

QString FieldAccessible::text(QAccessible::Text t) const {
  // Only Value comes from the field; an empty value falls back to the widget's answer, and a
  // Description with no answer falls back to the placeholder.
  QString text = t == QAccessible::Value ? Shown() : QString();
  if (text.isEmpty()) text = QAccessibleWidget::text(t);
  if (text.isEmpty() && t == QAccessible::Description) text = Field()->placeholderText();
  return text;
}

void FieldAccessible::setText(QAccessible::Text t, const QString& text) {
  if (t != QAccessible::Value) {
    QAccessibleWidget::setText(t, text);
    return;
  }
  // The validator checks a copy from position 0; anything short of Acceptable, Intermediate
  // included, is dropped without a change.
  QString accepted = text;
  if (const QValidator* validator = Field()->validator()) {
    int position = 0;
    if (validator->validate(accepted, position) != QValidator::Acceptable) return;
  }
  Field()->setText(accepted);
}

void FieldAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  // The field has at most one selection; any other index, or no selection, reports 0 to 0.
  if (selectionIndex != 0 || !Field()->hasSelectedText()) return;
  *startOffset = Field()->selectionStart();
  *endOffset = Field()->selectionEnd();
}

int FieldAccessible::selectionCount() const { return Field()->hasSelectedText() ? 1 : 0; }

void FieldAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void FieldAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) Field()->deselect();
}

void FieldAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex == 0) Field()->setSelection(startOffset, endOffset - startOffset);
}

int FieldAccessible::cursorPosition() const { return Field()->cursorPosition(); }

void FieldAccessible::setCursorPosition(int position) { Field()->setCursorPosition(position); }

QString FieldAccessible::text(int startOffset, int endOffset) const {
  if (startOffset > endOffset) return {};
  return Shown().mid(startOffset, endOffset - startOffset);
}

QString FieldAccessible::UnitNear(int offset, QAccessible::TextBoundaryType boundaryType, int step, int* startOffset,
                                  int* endOffset) const {
  *startOffset = *endOffset = -1;
  const QString shown = Shown();
  // After -1 is mapped to the end, an empty text or an offset outside 0..size gives an empty
  // string with both offsets left at -1.
  if (offset == -1) offset = static_cast<int>(shown.size());  // -1: the end
  if (shown.isEmpty() || offset < 0 || offset > shown.size()) return {};
  TextSpan unit;
  switch (boundaryType) {
    case QAccessible::CharBoundary: {
      // The character at the offset (none at the end), a surrogate pair
      // whole; the one before starts where it ends.
      const auto at = [&shown](int i) -> TextSpan {
        if (i < 0 || i >= shown.size()) return {};
        if (shown[i].isLowSurrogate() && i > 0 && shown[i - 1].isHighSurrogate()) --i;
        const bool pair = shown[i].isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate();
        return {i, i + (pair ? 2 : 1)};
      };
      // With "a", an emoji pair at 1-2 and "b" at 3: at offset 2 the unit is {1,3}; step -1 from 3
      // gives {1,3}; step +1 from 1 gives {3,4}; at the end (4) step 0 and +1 give none, and -1
      // gives {3,4}.
      unit = at(offset);
      if (step < 0) unit = at((unit.start < 0 ? offset : unit.start) - 1);
      if (step > 0) unit = unit.start < 0 ? TextSpan{} : at(unit.end);
      break;
    }
    case QAccessible::WordBoundary: unit = WordUnitNear(shown, offset, step); break;
    // These all cover the single line: step 0 gives the whole text, and before or after gives
    // none.
    case QAccessible::SentenceBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    case QAccessible::NoBoundary:
      // One line, its one sentence and paragraph.
      if (step == 0) unit = {0, static_cast<int>(shown.size())};
      break;
  }
  // A start below zero means there is no unit; the offsets stay -1.
  if (unit.start < 0) return {};
  *startOffset = unit.start;
  *endOffset = unit.end;
  return shown.mid(unit.start, unit.end - unit.start);
}

QString FieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                          int* endOffset) const {
  return UnitNear(offset, boundaryType, -1, startOffset, endOffset);
}

QString FieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const {
  return UnitNear(offset, boundaryType, 1, startOffset, endOffset);
}

QString FieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                      int* endOffset) const {
  return UnitNear(offset, boundaryType, 0, startOffset, endOffset);
}

int FieldAccessible::characterCount() const { return static_cast<int>(Field()->text().size()); }

// A character's box: its left edge is where the cursor stands before it,
// measured from the cursor's present place; the field scrolls its text, so
// only the cursor's own rectangle, which Qt centres on the cursor's line,
// tells where the text starts.
QRect FieldAccessible::characterRect(int offset) const {
  const QLineEdit* field = Field();
  const QString shown = Shown();
  if (offset < 0 || offset >= shown.size()) return {};
  const QFontMetrics metrics(field->font());
  const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const int caret = field->cursorPosition();
  // The centre of the cursor rectangle is the caret's x; the text's advance up to the offset minus
  // its advance up to the caret moves that x to the character's left edge. With the caret at 5 and
  // offset 2, x lies the width of characters 2-4 left of the caret.
  const int x = cursor.x() + cursor.width() / 2 + metrics.horizontalAdvance(shown.left(offset)) -
                metrics.horizontalAdvance(shown.left(caret));
  const QRect box(x, cursor.y(), metrics.horizontalAdvance(shown.mid(offset, 1)), cursor.height());
  // The rectangle is returned in screen coordinates, so its corner is mapped from field-local
  // coordinates.
  return {field->mapToGlobal(box.topLeft()), box.size()};
}

int FieldAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint local = Field()->mapFromGlobal(point);
  // A point outside the field's own rectangle gives -1, not the nearest position.
  if (!Field()->rect().contains(local)) return -1;
  return Field()->cursorPositionAt(local);
}

void FieldAccessible::scrollToSubstring(int startIndex, int endIndex) {
  // Moving the caret to the end first and then to the start scrolls both ends into view as far as
  // the field can, and leaves the caret at the start with nothing selected.
  Field()->setCursorPosition(endIndex);
  Field()->setCursorPosition(startIndex);
}

QString FieldAccessible::attributes(int, int* startOffset, int* endOffset) const {
  *startOffset = 0;
  *endOffset = characterCount();
  return {};
}

void FieldAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void FieldAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void FieldAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
  // Every edit sets the whole new text with setText, which on a QLineEdit also clears its
  // selection and undo history.
  Field()->setText(Field()->text().replace(startOffset, endOffset - startOffset, text));
}

}  // namespace plenwick::ui
