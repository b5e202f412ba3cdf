/*
 * Turns the main window's form fields into a generation Request, or into a FormRefusal for the
 * first problem found, and turns a refusal into its message text. The checks run in a fixed order:
 * template, start, end and width, then the start and end values. Only the first check that fails
 * is reported.
 */
#include "ui/form/form.h"

#include <algorithm>
#include <optional>

#include "ui/window_texts.h"

namespace plenwick {

std::variant<Request, FormRefusal> RequestFromForm(const FormFields& f) {
  using Reason = FormRefusal::Reason;
  // A template given either as UTF-16 text or as UTF-8 is enough.
  if (f.templateText.empty() && f.templateUtf8.empty()) return FormRefusal{Reason::NoTemplate};
  if (f.startText.empty()) return FormRefusal{Reason::NoStart};
  if (f.endText.empty()) return FormRefusal{Reason::NoEnd};
  // A width is required only when padding is on.
  if (f.padEnabled && f.widthText.empty()) return FormRefusal{Reason::NoWidth};
  // A bound without a value, or one that reading would clamp, would silently
  // make a different range from the one typed.
  const bool digits = f.kind == ValueKind::Digits;
  auto bound = [&](std::u16string_view text) -> std::optional<int32_t> {
    if (digits && DigitsClamped(text)) return std::nullopt;
    return ValueFromText(text, f.kind);
  };
  auto passed = [&](std::u16string_view text) {
    // The limit's sign later picks between the smallest and largest wording: for digits read as
    // kMinValue it is the smallest, and in every other case, letters included, the largest.
    return digits && ValueFromText(text, f.kind) == kMinValue ? int64_t{kMinValue} : int64_t{kMaxValue};
  };
  const std::optional<int32_t> a = bound(f.startText);
  if (!a) return FormRefusal{Reason::StartOutOfRange, passed(f.startText)};
  const std::optional<int32_t> b = bound(f.endText);
  if (!b) return FormRefusal{Reason::EndOutOfRange, passed(f.endText)};

  Request request;
  request.templateText = f.templateText;
  request.templateUtf8 = f.templateUtf8;
  if (digits) {
    // The step is always 1, and the width is clamped to 0..kMaxWidth when padding is on, else 0.
    Variable v =
        Variable::Numbers(f.variable, *a, *b, 1, f.padEnabled ? std::clamp<int32_t>(f.digitWidth, 0, kMaxWidth) : 0);
    v.zerosBeforeSign = true;
    request.variables.push_back(std::move(v));
  } else {
    request.variables.push_back(Variable::Letters(f.variable, *a, *b, 1, f.letterCase));
  }
  // A line-break separator is always CR LF; a custom one is used exactly as typed, even when
  // empty.
  request.separator = f.separatorKind == SeparatorKind::LineBreak ? std::u16string(u"\r\n") : f.separator;
  return request;
}

std::u16string FormMessage(const FormRefusal& refusal, const FormFields& form) {
  using Reason = FormRefusal::Reason;
  auto out_of_range = [&](std::u16string_view which) {
    // The limit is written back in the form's own kind, in lower case for small letters, so it
    // reads like the typed bound.
    std::u16string limit = TextFromValue(static_cast<int32_t>(refusal.limit), form.kind);
    if (form.kind == ValueKind::Letters && form.letterCase == LetterCase::Small) limit = ToAsciiLower(limit);
    return std::u16string(which) +
           std::u16string(refusal.limit < 0 ? ui::texts::kLimitSmallest : ui::texts::kLimitLargest) + limit +
           std::u16string(ui::texts::kLimitEnd);
  };
  switch (refusal.reason) {
    case Reason::NoTemplate: return std::u16string(ui::texts::kNoTemplate);
    case Reason::NoStart: return std::u16string(ui::texts::kNoStart);
    case Reason::NoEnd: return std::u16string(ui::texts::kNoEnd);
    // NoWidth gives an empty message.
    case Reason::NoWidth: return u"";
    case Reason::StartOutOfRange: return out_of_range(ui::texts::kStartOutOfRange);
    case Reason::EndOutOfRange: return out_of_range(ui::texts::kEndOutOfRange);
    case Reason::TooLarge: return std::u16string(ui::texts::kTooLargeForMemory);
  }
  // Reached only for a reason value outside the enumerators.
  return u"";
}

}  // namespace plenwick
