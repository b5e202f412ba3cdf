// The batch built the slow, obvious way: every value formatted from scratch
// and replaced in a fresh copy of the template. Tests and the fuzzer compare
// the generator against it. The request must pass CheckRequest.
#pragma once

#include <algorithm>
#include <string>

#include "batch.h"

namespace plenwick::testing {

inline std::u16string ReferenceBatch(const GenerationRequest& r) {
  const int32_t a = *ValueFromText(r.startText, r.kind);
  const int32_t b = *ValueFromText(r.endText, r.kind);
  const int64_t step = a <= b ? 1 : -1;
  std::u16string out;
  for (int64_t v = a;; v += step) {
    std::u16string item = r.templateText;
    std::u16string t = TextFromValue(static_cast<int32_t>(v), r.kind);
    if (r.kind == ValueKind::Letters && r.letterCase == LetterCase::Small) t = ToAsciiLower(t);
    if (r.kind == ValueKind::Digits && r.padEnabled) PadWithZeros(t, std::clamp(r.digitWidth, 0, kMaxDigitWidth));
    ReplaceAll(item, r.variable, t);
    if (v != a) out += r.separatorKind == SeparatorKind::LineBreak ? u"\r\n" : r.separator;
    out += item;
    if (v == b) break;
  }
  return out;
}

}  // namespace plenwick::testing
