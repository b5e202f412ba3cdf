// The window's form read into a request of one variable: its texts as typed,
// checked in the order the window reports them, and the window's message for
// each refusal. Plain C++: the window's controls fill a FormFields.
//
// Rules a caller relies on:
//   - Refusals (FormRefusal), first match wins: empty template (NoTemplate); empty start
//     (NoStart); empty end (NoEnd); padding on with an empty width text
//     (NoWidth, which the window shows no message for). Only emptiness is
//     tested: a template of blanks passes.
//   - A letter bound that is not a code of value 1..2147483647, or a number
//     outside -2147483648..2147483647, is refused with StartOutOfRange or
//     EndOutOfRange; `limit` is the value it passed: 2147483647, or
//     -2147483648 for a number below the range.
//   - The values run from start to end, up or down, both ends included.
//     Letters are written in capitals, or small letters for LetterCase::Small.
//     Digits are padded with zeros in front of the sign to digitWidth when
//     padEnabled ("-7" to 4: "00-7"); the width is held to 0..50.
//   - The variable may be empty: every copy is then the template unchanged.
//   - Items are joined by CR LF (SeparatorKind::LineBreak) or by `separator`
//     exactly as given.
//
// Example:
//   FormFields f;
//   f.templateText = u"No.{n}"; f.variable = u"{n}";
//   f.startText = u"1"; f.endText = u"3"; f.kind = ValueKind::Digits;
//   StreamUtf16(std::get<Request>(RequestFromForm(f)), sink)
//     // the sink receives u"No.1\r\nNo.2\r\nNo.3"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/generate.h"
#include "core/sequence.h"

namespace plenwick {

enum class SeparatorKind : int { LineBreak = 0, Custom = 1 };

inline constexpr int32_t kMaxDigitWidth = kMaxWidth;

struct FormFields {
  std::u16string templateText;  // the template; line breaks as CR LF
  // The template as UTF-8 bytes instead of templateText: used in place.
  // When not empty, templateText is not read. The bytes must be well-formed
  // UTF-8 and must outlive every request made from the fields.
  std::string_view templateUtf8;
  std::u16string variable;  // may be empty: no substitution
  std::u16string startText;
  std::u16string endText;
  ValueKind kind = ValueKind::Digits;
  LetterCase letterCase = LetterCase::Capitals;  // letters only
  bool padEnabled = false;                       // digits only
  std::u16string widthText;                      // consulted only when padEnabled
  int32_t digitWidth = 1;
  SeparatorKind separatorKind = SeparatorKind::LineBreak;
  std::u16string separator;  // used only for SeparatorKind::Custom
};

// Why the form makes no request; TooLarge is the generator's refusal of a
// result too large for memory, reported in the form's words.
struct FormRefusal {
  enum class Reason { NoTemplate, NoStart, NoEnd, NoWidth, StartOutOfRange, EndOutOfRange, TooLarge };
  Reason reason = Reason::NoTemplate;
  int64_t limit = 0;  // Start/EndOutOfRange: the value passed (the smallest or largest)

  friend bool operator==(const FormRefusal&, const FormRefusal&) = default;
};

[[nodiscard]] std::variant<Request, FormRefusal> RequestFromForm(const FormFields& form);

// The window's message for a refusal of its form: "没有数据源。",
// "请输入初始值。", "请输入终值。", "初值超出范围" or "终值超出范围" followed by the
// limit passed and "。" ("（最大为 2147483647）", "（最大为 FXSHRXW）" in the
// form's letter case, "（最小为 -2147483648）"), "结果太大，内存不足以容纳。"
// for TooLarge; empty for NoWidth, which the window refuses without a message.
[[nodiscard]] std::u16string FormMessage(const FormRefusal& refusal, const FormFields& form);

}  // namespace plenwick
