/*
 * Turns the form's typed fields into a generation Request with one variable, or into a Refusal for
 * the first missing or unusable field. The checks run in a fixed order: template, start, end,
 * width when padding is on, then each bound read in the chosen kind. A digits variable clamps its
 * width to 0..kMaxWidth and pads zeros before the sign. A line-break separator becomes "\r\n".
 */
#include "core/form.h"

#include <algorithm>
#include <optional>

namespace plenwick {

std::variant<Request, Refusal> RequestFromForm(const FormFields& f) {
  using Reason = Refusal::Reason;
  // A template given either as text or as UTF-8 is enough.
  if (f.templateText.empty() && f.templateUtf8.empty()) return Refusal{Reason::NoTemplate};
  if (f.startText.empty()) return Refusal{Reason::NoStart};
  if (f.endText.empty()) return Refusal{Reason::NoEnd};
  if (f.padEnabled && f.widthText.empty()) return Refusal{Reason::NoWidth};
  // A bound without a value, or one that reading would clamp, would silently
  // make a different range from the one typed.
  const bool digits = f.kind == ValueKind::Digits;
  auto bound = [&](std::u16string_view text) -> std::optional<int32_t> {
    if (digits && DigitsClamped(text)) return std::nullopt;
    return ValueFromText(text, f.kind);
  };
  // This is the limit the typed bound went past. It is kMinValue when a digits bound reads as the
  // lowest value, and otherwise kMaxValue, letters included.
  auto passed = [&](std::u16string_view text) {
    return digits && ValueFromText(text, f.kind) == kMinValue ? int64_t{kMinValue} : int64_t{kMaxValue};
  };
  const std::optional<int32_t> a = bound(f.startText);
  if (!a) return Refusal{Reason::StartOutOfRange, 0, passed(f.startText)};
  const std::optional<int32_t> b = bound(f.endText);
  if (!b) return Refusal{Reason::EndOutOfRange, 0, passed(f.endText)};

  Request request;
  request.templateText = f.templateText;
  request.templateUtf8 = f.templateUtf8;
  if (digits) {
    Variable v =
        Variable::Numbers(f.variable, *a, *b, 1, f.padEnabled ? std::clamp<int32_t>(f.digitWidth, 0, kMaxWidth) : 0);
    v.zerosBeforeSign = true;
    request.variables.push_back(std::move(v));
  } else {
    request.variables.push_back(Variable::Letters(f.variable, *a, *b, 1, f.letterCase));
  }
  request.separator = f.separatorKind == SeparatorKind::LineBreak ? std::u16string(u"\r\n") : f.separator;
  return request;
}

}  // namespace plenwick
