// The dialogs' templates as data: every control with its id, kind, style,
// text and place in dialog units, in template order (which is also the Tab
// order of the controls that are tab stops). dialog_builder.h makes them
// into widgets.
//
// Dialog units are converted to pixels from the dialog font the way the
// Windows dialog manager does it:
//   horizontal base unit bx = (width of "A..Za..z" / 26 + 1) / 2
//   vertical base unit   by = the font's height
//   x = du * bx / 4,  y = du * by / 8   (rounded like MulDiv)
// averageCharWidth() is not used: CJK fonts report the width of their wide
// glyphs there and would blow the window up.
#pragma once

#include <QRect>
#include <QString>
#include <span>

class QFont;

namespace plenwick::ui {

// Control ids of the main window.
enum ControlId : int {
  IDC_STATIC = -1,
  IDOK = 1,
  IDC_TEMPLATE = 1002,
  IDC_VARIABLE = 1003,
  IDC_KIND_LETTERS = 1004,
  IDC_KIND_DIGITS = 1005,
  IDC_END = 1006,
  IDC_START = 1007,
  IDC_RESULT = 1008,
  IDC_GENERATE = 1010,
  IDC_DIGIT_WIDTH = 1012,
  IDC_PAD_DIGITS = 1014,
  IDC_SAVE = 1015,
  IDC_LETTER_CASE = 1016,
  IDC_SEP_NEWLINE = 1018,
  IDC_SEP_CUSTOM = 1019,
  IDC_SEPARATOR = 1020,
};

// The string of the About item of the window menu (res/strings.txt).
inline constexpr int IDS_ABOUT_ITEM = 101;

enum class ControlKind { Label, TextPane, Edit, PushButton, RadioButton, CheckBox, DropDownList, EtchedFrame, Icon };

// Style bits that matter to the window; the rest of the Windows styles
// (border, scrolls sideways, ...) are how the Qt widgets look anyway.
enum ControlStyle : unsigned {
  kTabStop = 1u << 0,
  kGroup = 1u << 1,  // begins a group (radio groups run to the next one)
  kDisabled = 1u << 2,
  kHidden = 1u << 3,
  kDigitsOnly = 1u << 4,  // typed characters other than 0-9 are refused
  kSunken = 1u << 5,      // sunken client edge (the template pane)
  kDefault = 1u << 6,     // the default push button: Enter presses it
  kWordWrap = 1u << 7,    // a text pane that wraps long lines at words
};

struct ControlTemplate {
  int id;
  const char* objectName;  // the id's name, or a name for an unnumbered control
  ControlKind kind;
  unsigned style;
  const char* text;            // UTF-8, "%1" as in the caption; items separated by '\n' for a list
  const char* accessibleName;  // UTF-8
  QRect place;                 // dialog units: left, top, width x height
};

struct DialogTemplate {
  const char* objectName;  // the template's resource name
  const char* caption;     // "%1" stands for the program's major.minor version
  QSize size;              // dialog units
  int fontPointSize;
  std::span<const ControlTemplate> controls;
};

// IDD_MAIN.
[[nodiscard]] const DialogTemplate& MainDialogTemplate();
// IDD_ABOUT.
[[nodiscard]] const DialogTemplate& AboutDialogTemplate();

// A template text with "%1" replaced by the program's major.minor version.
[[nodiscard]] QString TemplateText(const char* text);

// The font the dialog is shown in: the template's point size in a simplified
// Chinese font installed with the program (a Windows dialog's "MS Shell Dlg"
// does not exist on Linux, and without a CJK face every Chinese glyph is a
// box).
[[nodiscard]] QFont DialogFont(const DialogTemplate& dialog);

// Base units of a font, in pixels.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};
[[nodiscard]] DialogBaseUnits BaseUnitsOf(const QFont& font);

// Dialog units to pixels, as MapDialogRect does.
[[nodiscard]] QRect MapDialogRect(const QRect& du, DialogBaseUnits units);
[[nodiscard]] QSize MapDialogSize(const QSize& du, DialogBaseUnits units);

}  // namespace plenwick::ui
