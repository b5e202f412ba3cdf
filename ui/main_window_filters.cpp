// The filters of the range fields and the switches of kind, padding, letter
// case and separator.
#include <QCheckBox>
#include <QComboBox>
#include <QScopedValueRollback>

#include <utility>

#include "core/ascii.h"
#include "core/sequence.h"
#include "ui/dialog_edit.h"
#include "ui/main_window.h"

namespace plenwick::ui {
namespace {

// Full-width digits and letters as their ASCII forms.
std::u16string AsciiForms(std::u16string text) {
  for (char16_t& c : text) c = AsciiForm(c);
  return text;
}

// Only ASCII counts: a blank or an accented letter fails.
bool AllOfKind(std::u16string_view text, ValueKind kind) {
  for (const char16_t c : text) {
    if (!(kind == ValueKind::Letters ? IsAsciiLetter(c) : IsAsciiDigit(c))) return false;
  }
  return true;
}

std::u16string InCase(std::u16string_view text, LetterCase letterCase) {
  return letterCase == LetterCase::Capitals ? ToAsciiUpper(text) : ToAsciiLower(text);
}

// A field's caret and selection; the anchor is where a selection started.
struct EditCaret {
  int anchor;
  int position;
};

EditCaret CaretOf(const DialogEdit* edit) {
  const int position = edit->cursorPosition();
  if (!edit->hasSelectedText()) return {position, position};
  const int start = edit->selectionStart();
  return {start == position ? edit->selectionEnd() : start, position};
}

void RestoreCaret(DialogEdit* edit, EditCaret caret) {
  if (caret.anchor == caret.position) {
    edit->setCursorPosition(caret.position);
  } else {
    edit->setSelection(caret.anchor, caret.position - caret.anchor);
  }
}

}  // namespace

void CPlenwickDlg::OnStartChanged() { FilterRangeField(m_strStart, m_strLastValidStart, m_editStart); }

void CPlenwickDlg::OnEndChanged() { FilterRangeField(m_strEnd, m_strLastValidEnd, m_editEnd); }

// A rejected change restores the whole field to its last accepted text, and
// letters take the chosen case. Writing a changed text back runs this filter
// once more, nested, which finds it valid and changes nothing.
void CPlenwickDlg::FilterRangeField(std::u16string& value, std::u16string& lastValid, DialogEdit* edit) {
  // While the case switch writes the form, value already holds the text
  // being set, and reading the form would take the other range field's old
  // text back before it is written.
  if (!m_bRecasing) ReadForm();  // a bad width has been prompted for; filtering goes on
  const QString shown = edit->text();
  const EditCaret caret = CaretOf(edit);
  bool restored = false;
  if (!value.empty()) {
    value = AsciiForms(std::move(value));
    if (!AllOfKind(value, m_nValueKind)) {
      value = lastValid;
      restored = true;
    }
    if (m_nValueKind == ValueKind::Letters) value = InCase(value, ChosenLetterCase());
  }
  lastValid = value;
  WriteForm();
  // An accepted edit keeps the caret where the user typed, and the field
  // keeps its undo history because its text was never set. Re-casing keeps
  // the length, so the caret and selection go back where they were; only a
  // restored text puts the caret at the end.
  if (edit->text() == shown) return;
  if (restored) {
    edit->end(false);
  } else {
    RestoreCaret(edit, caret);
  }
}

// Switching the kind empties both range fields and swaps the padding
// controls for the letter-case list. The form is not written back.
void CPlenwickDlg::OnKindChanged() {
  ReadForm();
  // Each of these runs the field's filter, nested.
  m_editStart->setText(QString());
  m_editEnd->setText(QString());
  m_strLastValidStart.clear();
  m_strLastValidEnd.clear();
  if (m_nValueKind == ValueKind::Letters) m_btnPadDigits->setChecked(false);
  UpdateControlStates();
}

void CPlenwickDlg::OnPadDigitsClicked() { UpdateControlStates(); }

void CPlenwickDlg::OnLetterCaseChanged() {
  ReadForm();
  m_strEnd = InCase(m_strEnd, ChosenLetterCase());
  m_strStart = InCase(m_strStart, ChosenLetterCase());
  // The start field is written first and its filter runs nested before the
  // end field is written; it must not read the end field's old text back.
  const QScopedValueRollback<bool> recasing(m_bRecasing, true);
  WriteForm();
}

// The custom separator keeps its text while disabled; the generator uses it
// only when the custom radio is checked.
void CPlenwickDlg::OnSeparatorKindChanged() {
  ReadForm();
  UpdateControlStates();
  WriteForm();
}

// Digits: the padding box and the width field, the width enabled only while
// the box is checked (it is unchecked on every visit to letters), and range
// fields that refuse typed non-digits. Letters: the letter-case list instead.
// The custom separator field is enabled only with its radio checked.
void CPlenwickDlg::UpdateControlStates() {
  const bool digits = m_nValueKind != ValueKind::Letters;
  m_editStart->SetDigitsOnly(digits);
  m_editEnd->SetDigitsOnly(digits);
  m_btnPadDigits->setEnabled(digits);
  m_btnPadDigits->setVisible(digits);
  m_editDigitWidth->setEnabled(digits && m_btnPadDigits->isChecked());
  m_editDigitWidth->setVisible(digits);
  m_comboLetterCase->setVisible(!digits);
  m_editSeparator->setEnabled(m_nSeparatorKind == SeparatorKind::Custom);
}

}  // namespace plenwick::ui
