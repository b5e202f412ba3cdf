/*
 * Holds the dialogs' templates as constant tables and turns dialog units into pixels. Each row
 * gives a control's id, object name, kind, style flags, text, accessible name and rectangle in
 * dialog units, and row order is the order BuildDialog creates controls in, hence the Tab order.
 * BaseUnitsOf measures the dialog font, and MapDialogRect and MapDialogSize scale by its units.
 */
#include "ui/dialog_template.h"

#include <QFont>
#include <QFontMetrics>

#include "plenwick_version.h"

namespace plenwick::ui {
namespace {

using K = ControlKind;

// clang-format off: one control a row
constexpr ControlTemplate kMainControls[] = {
    {IDC_STATIC, "static_template", K::Label, kGroup, "模板：", "模板", {14, 15, 22, 8}},
    {IDC_TEMPLATE, "IDC_TEMPLATE", K::TextPane, kTabStop | kSunken | kWordWrap, "", "模板", {39, 14, 369, 48}},
    {IDC_STATIC, "static_variable", K::Label, kGroup, "变量：", "变量", {14, 67, 22, 8}},
    {IDC_VARIABLE, "IDC_VARIABLE", K::Edit, kTabStop, "", "变量", {39, 65, 77, 14}},
    {IDC_KIND_LETTERS, "IDC_KIND_LETTERS", K::RadioButton, kGroup, "字母", "字母", {377, 67, 30, 10}},
    {IDC_KIND_DIGITS, "IDC_KIND_DIGITS", K::RadioButton, 0, "数字", "数字", {343, 67, 30, 10}},
    {IDC_STATIC, "static_start", K::Label, kGroup, "初值：", "初值", {120, 68, 22, 8}},
    {IDC_STATIC, "static_end", K::Label, kGroup, "终值：", "终值", {189, 69, 22, 8}},
    {IDC_END, "IDC_END", K::Edit, kTabStop | kDigitsOnly, "", "终值", {210, 65, 40, 14}},
    {IDC_START, "IDC_START", K::Edit, kTabStop | kDigitsOnly, "", "初值", {141, 65, 40, 14}},
    {IDC_RESULT, "IDC_RESULT", K::TextPane, kTabStop, "", "结果", {38, 81, 370, 170}},
    {IDC_STATIC, "static_result", K::Label, kGroup, "结果：", "结果", {14, 81, 22, 8}},
    {IDC_GENERATE, "IDC_GENERATE", K::PushButton, kTabStop, "生成(&G)", "生成", {358, 253, 50, 14}},
    {IDC_DIGIT_WIDTH,
     "IDC_DIGIT_WIDTH",
     K::Edit,
     kTabStop | kDigitsOnly | kDisabled,
     "",
     "数字宽度",
     {298, 65, 35, 14}},
    {IDC_PAD_DIGITS, "IDC_PAD_DIGITS", K::CheckBox, kTabStop, "数字宽度：", "数字宽度", {254, 66, 42, 10}},
    {IDC_SAVE, "IDC_SAVE", K::PushButton, kTabStop, "保存(&S)", "保存", {299, 253, 50, 14}},
    {IDC_LETTER_CASE,
     "IDC_LETTER_CASE",
     K::DropDownList,
     kTabStop | kHidden,
     "大写\n小写",
     "字母大小写",
     {255, 66, 62, 30}},
    {IDC_STATIC, "static_separator", K::Label, kGroup, "分割符：", "分割符", {10, 255, 28, 8}},
    {IDC_SEP_NEWLINE, "IDC_SEP_NEWLINE", K::RadioButton, kGroup, "换行符", "换行符", {39, 255, 37, 10}},
    {IDC_SEP_CUSTOM, "IDC_SEP_CUSTOM", K::RadioButton, 0, "自定义：", "自定义", {84, 255, 36, 10}},
    {IDC_SEPARATOR, "IDC_SEPARATOR", K::Edit, kTabStop | kDisabled, "", "自定义分割符", {121, 254, 40, 12}},
    {IDC_STATIC, "static_frame", K::EtchedFrame, 0, "", "", {7, 7, 409, 263}},
};
// clang-format on

constexpr DialogTemplate kMainDialog = {
    "IDD_MAIN", "Plenwick %1", {423, 277}, 9, kMainControls,
};

// The icon row shows whatever icon BuildDialog is given; the OK row, IDOK with kDefault, is
// pressed by Enter and accepts the dialog.
constexpr ControlTemplate kAboutControls[] = {
    {IDC_STATIC, "IDI_APP", K::Icon, 0, "", "Plenwick", {14, 14, 20, 20}},
    {IDC_STATIC, "static_version", K::Label, kGroup, "Plenwick，%1 版", "", {42, 14, 114, 8}},
    {IDC_STATIC, "static_notice", K::Label, kGroup, "按模板批量生成文本。", "", {42, 26, 114, 8}},
    {IDOK, "IDOK", K::PushButton, kDefault | kGroup | kTabStop, "确定", "确定", {113, 41, 50, 14}},
};

constexpr DialogTemplate kAboutDialog = {
    "IDD_ABOUT", "关于 Plenwick", {170, 62}, 9, kAboutControls,
};

// MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  // Multiplying in long long keeps a * b from overflowing int; moving by half of c before the
  // truncating division rounds half away from zero: 6 / 4 gives (6 + 2) / 4 = 2, -7 / 4 gives (-7
  // - 2) / 4 = -2.
  const long long product = static_cast<long long>(a) * b;
  return static_cast<int>(product >= 0 ? (product + c / 2) / c : (product - c / 2) / c);
}

}  // namespace

const DialogTemplate& MainDialogTemplate() { return kMainDialog; }

const DialogTemplate& AboutDialogTemplate() { return kAboutDialog; }

QString TemplateText(const char* text) {
  const QString version = QStringLiteral("%1.%2").arg(PLENWICK_VERSION_MAJOR).arg(PLENWICK_VERSION_MINOR);
  QString out = QString::fromUtf8(text);
  // Only texts holding %1 go through arg(), which fills it with the major and minor version joined
  // by a dot; others return as decoded from UTF-8.
  return out.contains(QLatin1String("%1")) ? out.arg(version) : out;
}

QFont DialogFont(const DialogTemplate& dialog) {
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setPointSize(dialog.fontPointSize);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  // Over 52 letters, width / 26 is twice the average letter width, and (width / 26 + 1) / 2 rounds
  // it: 364 px gives 14, then 7 px per horizontal unit.
  const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(width / 26 + 1) / 2, metrics.height()};
}

// Each edge is rounded on its own rather than the width, so controls sharing an edge in dialog
// units share it in pixels: with units {7, 15}, {39, 65, 77, 14} maps to 68, 122 to 203, 148.
QRect MapDialogRect(const QRect& du, DialogBaseUnits units) {
  const int left = MulDiv(du.left(), units.x, 4);
  const int top = MulDiv(du.top(), units.y, 8);
  const int right = MulDiv(du.left() + du.width(), units.x, 4);
  const int bottom = MulDiv(du.top() + du.height(), units.y, 8);
  return QRect(left, top, right - left, bottom - top);
}

QSize MapDialogSize(const QSize& du, DialogBaseUnits units) {
  return QSize(MulDiv(du.width(), units.x, 4), MulDiv(du.height(), units.y, 8));
}

}  // namespace plenwick::ui
