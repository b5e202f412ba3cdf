// The main window: the form of a template, a variable and a range, the
// Generate command, and closing with OK or Cancel.
//
// The window keeps its state in form fields (m_...). ReadForm() copies the
// controls into the fields and WriteForm() the fields into the controls, in
// a fixed order of bindings; most handlers read first and write last.
// Setting a field's text from a handler sends that field's change signal at
// once, so a handler connected to it runs nested.
//
// The result can hold millions of lines, so a pane is read only when its
// field's value is asked for and written only when its field was assigned
// since the last exchange, and the other texts are set only when they
// differ from what is shown.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <string>

#include "ui/form/form.h"
#include "ui/tracked_text.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QContextMenuEvent;
class QKeyEvent;
class QMenu;
class QPoint;
class QPushButton;

namespace plenwick::ui {

class DialogEdit;
class TextPane;
class WindowServices;
struct WriteOutcome;

// Results larger than this are refused before generating, with a pointer to
// the command-line program. The pane holds a result as UTF-8; selecting all,
// copying and pasting over it adds the clipboard's copy and the undo
// history's copies of the replaced and the pasted text, and the result field
// holds UTF-16 once the window reads hand edits back. This bound on
// (4 x UTF-8 bytes + 2 x UTF-16 units) keeps the window within 1.5 GiB
// through all of that: up to 21,503,581 lines of "No.{n}" (268 MB). The
// results earlier Generates replaced are kept for undo, the oldest dropped
// first, while they fit beside the new one's footprint: a kept result is
// charged kKeptResultCost times its UTF-8 bytes (its text, the editor's line
// index, which for short lines is about as large, and one copy in its own
// undo history, as a paste over it leaves).
inline constexpr uint64_t kMaxResultFootprint = uint64_t{3} << 29;
inline constexpr uint64_t kKeptResultCost = 3;

// Whether the window takes a result of `units` UTF-16 units and `utf8Bytes`
// UTF-8 bytes under `bound`; larger ones are refused. Example:
// FitsWindow(10, 10) is true; FitsWindow(10, 10, 59) is false.
[[nodiscard]] constexpr bool FitsWindow(uint64_t units, uint64_t utf8Bytes, uint64_t bound = kMaxResultFootprint) {
  return 4 * utf8Bytes + 2 * units <= bound;
}

// Command ids of the window menu's items (their QAction's data), with their
// low four bits zero as system command ids have them.
enum SystemCommand : int {
  IDM_ABOUT = 0x0010,
  SC_MINIMIZE = 0xF020,
  SC_CLOSE = 0xF060,
};

class CPlenwickDlg : public QDialog {
  Q_OBJECT

 public:
  // `resultBound` is the footprint bound of FitsWindow(); tests lower it to
  // reach it with small results.
  explicit CPlenwickDlg(WindowServices& services, QWidget* parent = nullptr,
                        uint64_t resultBound = kMaxResultFootprint);
  ~CPlenwickDlg() override;

  // Controls to fields; false when the digit width could not be read or is
  // out of range (a prompt was shown and the field has the focus).
  bool ReadForm();
  // Fields to controls.
  void WriteForm();

  // The result field as the last exchange left it (its UTF-16 copy is made
  // on first use).
  [[nodiscard]] const std::u16string& ResultField() const { return m_strResult.Value(); }

  // Whether ending the window now would lose a result: the result pane
  // holds text, and not the text last saved (the pane's save point).
  [[nodiscard]] bool HasUnsavedResult() const;
  // To be called by the save command once the pane's text is written.
  void MarkResultSaved();

  // The OK command (Enter): ends the window when the form reads.
  void accept() override;
  // The Cancel command (Escape, the close box): ends the window unread.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void CreateControls();
  void ConnectHandlers();
  void OnInitDialog();
  void DoDataExchange(bool save, bool* ok);
  bool ConfirmEnd();

  // Bindings.
  // A radio group's checked index as `Kind` (-1 when none is checked).
  template <typename Kind>
  void ExchangeRadio(bool save, QButtonGroup* group, Kind& value);
  void ExchangeText(bool save, DialogEdit* edit, std::u16string& value);
  // False when writing a text the pane could not hold (the pane is left empty).
  bool ExchangePane(bool save, TextPane* pane, TrackedText& value, uint64_t& shownRevision);
  bool ExchangeInteger(bool save, DialogEdit* edit, int32_t& value);
  bool ValidateRange(bool save, DialogEdit* edit, int32_t value, int32_t min, int32_t max);
  void FailOn(DialogEdit* edit, const QString& prompt);

  // The form's fields as the generator reads them.
  [[nodiscard]] FormFields MakeForm() const;
  // How many UTF-8 bytes of earlier results may stay for undo beside a new
  // result of `units` UTF-16 units and `utf8Bytes` bytes.
  [[nodiscard]] uint64_t KeptResultBytes(uint64_t units, uint64_t utf8Bytes) const;
  // FitsWindow() under the window's bound.
  [[nodiscard]] bool Fits(uint64_t units, uint64_t utf8Bytes) const;
  // A message in an error box.
  void ShowError(const QString& message);
  // The case chosen in the letter-case list (its items in the enum's order).
  [[nodiscard]] LetterCase ChosenLetterCase() const;

  // The window menu: built at initialisation, opened by Alt+Space, a right
  // click on the background, or Shift+F10 and the Menu key on a control
  // without a menu of its own (main_window_chrome.cpp).
  void CreateSystemMenu();
  void ShowSystemMenuAt(const QPoint& globalPos);
  void ShowSystemMenu();  // at the window's top-left corner
  [[nodiscard]] static bool IsMenuKey(const QKeyEvent& event);
  [[nodiscard]] bool FocusHasOwnMenu() const;

  // Handlers.
  void OnGenerate();
  void OnSave();
  // Writes the result pane to `path` on a worker thread; the window waits
  // (main_window_save.cpp).
  WriteOutcome WriteResult(const QString& path);
  void OnAbout();

  // Filters of the range fields and the switches that rearrange the
  // controls (main_window_filters.cpp).
  void FilterRangeField(std::u16string& value, std::u16string& lastValid, DialogEdit* edit);
  void OnStartChanged();
  void OnEndChanged();
  void OnKindChanged();
  void OnPadDigitsClicked();
  void OnLetterCaseChanged();
  void OnSeparatorKindChanged();
  // Shows, hides, enables and disables the controls as the fields say.
  void UpdateControlStates();

  WindowServices& m_services;
  const uint64_t m_nResultBound;

  // Form fields.
  ValueKind m_nValueKind = ValueKind::Digits;
  std::u16string m_strStart;
  std::u16string m_strEnd;
  std::u16string m_strLastValidStart;
  std::u16string m_strLastValidEnd;
  TrackedText m_strTemplate;
  std::u16string m_strVariable;
  SeparatorKind m_nSeparatorKind = SeparatorKind::LineBreak;
  TrackedText m_strResult;
  std::u16string m_strSeparator;
  int32_t m_nDigitWidth = 1;
  QIcon m_hIcon;
  QMenu* m_menuSystem = nullptr;

  // The controls, set once when they are made.
  TextPane* m_richTemplate = nullptr;
  DialogEdit* m_editVariable = nullptr;
  QButtonGroup* m_groupValueKind = nullptr;  // letters, digits
  DialogEdit* m_editEnd = nullptr;
  DialogEdit* m_editStart = nullptr;
  TextPane* m_richResult = nullptr;
  QPushButton* m_btnGenerate = nullptr;
  DialogEdit* m_editDigitWidth = nullptr;
  QCheckBox* m_btnPadDigits = nullptr;
  QPushButton* m_btnSave = nullptr;
  QComboBox* m_comboLetterCase = nullptr;
  QButtonGroup* m_groupSeparatorKind = nullptr;  // line break, custom
  DialogEdit* m_editSeparator = nullptr;

  // What the panes show, as revisions of their fields.
  uint64_t m_nTemplateShown = 0;
  uint64_t m_nResultShown = 0;
  // The case switch is writing both re-cased range fields (the filters it
  // runs nested must not read the form back meanwhile).
  bool m_bRecasing = false;
  // A save is writing the result pane: the window must not end meanwhile.
  bool m_bSaving = false;
  // Where the last save went, for the next save prompt (empty before).
  QString m_strLastSaveFolder;
};

}  // namespace plenwick::ui
