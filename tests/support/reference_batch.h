// The batch built the slow, obvious way, sharing nothing with the generator
// but the reading of the bounds: every value formatted from scratch by
// division, padded, cased and replaced here, in a fresh copy of the template.
// Tests and the fuzzer compare the generator against it. The request must
// pass CheckRequest.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/form.h"
#include "core/utf.h"

namespace plenwick::testing {

// Unpaired surrogates read as U+FFFD.
inline std::u16string WellFormed(std::u16string_view text) {
  std::u16string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    const bool high = out[i] >= 0xD800 && out[i] <= 0xDBFF;
    const bool low = out[i] >= 0xDC00 && out[i] <= 0xDFFF;
    if (high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
      ++i;
    } else if (high || low) {
      out[i] = 0xFFFD;
    }
  }
  return out;
}

inline std::u16string ReferenceValue(int64_t value, const FormFields& r) {
  std::u16string text;
  if (r.kind == ValueKind::Letters) {
    const char16_t a = r.letterCase == LetterCase::Small ? u'a' : u'A';
    for (int64_t n = value; n > 0; n = (n - 1) / 26) text.insert(text.begin(), static_cast<char16_t>(a + (n - 1) % 26));
    return text;
  }
  uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) text.insert(text.begin(), u'-');
  if (r.padEnabled) {
    const size_t width = static_cast<size_t>(std::clamp(r.digitWidth, 0, kMaxDigitWidth));
    if (text.size() < width) text.insert(0, width - text.size(), u'0');  // zeros go left of a sign too
  }
  return text;
}

inline std::u16string ReferenceSeparator(const FormFields& r) {
  return r.separatorKind == SeparatorKind::LineBreak ? std::u16string(u"\r\n") : WellFormed(r.separator);
}

inline std::vector<std::u16string> ReferenceItems(const FormFields& r) {
  const std::u16string tmpl =
      WellFormed(r.templateUtf8.empty() ? std::u16string_view(r.templateText) : Utf16FromUtf8(r.templateUtf8).value());
  const std::u16string variable = WellFormed(r.variable);
  const int64_t a = *ValueFromText(r.startText, r.kind);
  const int64_t b = *ValueFromText(r.endText, r.kind);
  const int64_t step = a <= b ? 1 : -1;
  std::vector<std::u16string> items;
  for (int64_t v = a;; v += step) {
    const std::u16string value = ReferenceValue(v, r);
    std::u16string item;
    size_t from = 0;
    for (size_t at; !variable.empty() && (at = tmpl.find(variable, from)) != std::u16string::npos;
         from = at + variable.size()) {
      item += tmpl.substr(from, at - from) + value;
    }
    item += tmpl.substr(from);
    items.push_back(std::move(item));
    if (v == b) break;
  }
  return items;
}

inline std::u16string ReferenceBatch(const FormFields& r) {
  const std::u16string separator = ReferenceSeparator(r);
  const std::vector<std::u16string> items = ReferenceItems(r);
  std::u16string out = items.front();
  for (size_t i = 1; i < items.size(); ++i) out += separator + items[i];
  return out;
}

}  // namespace plenwick::testing
