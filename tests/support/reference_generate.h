// The engine's reference: a request's result built the slow, obvious way,
// every value formatted from scratch (reference_numeral.h, without the core's
// numeral code), every item searched afresh for the longest name at each
// place, every item written `repeat` times. Tests and the fuzzers compare the
// engine's every output against it. The request must pass Check, hold no
// streamed list, and yield few enough items to hold in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/generate.h"
#include "core/utf.h"
#include "tests/support/reference_numeral.h"

namespace plenwick::testing {

// Unpaired surrogates as U+FFFD, by way of the UTF-8 form.
inline std::u16string ReferenceWellFormed(std::u16string_view text) { return *Utf16FromUtf8(Utf8FromUtf16(text)); }

inline std::vector<std::u16string> ReferenceValues(const Variable& v) {
  std::vector<std::u16string> out;
  if (v.kind == Variable::Kind::List) {
    ValueList::Reader values(v.values);
    for (size_t i = 0; i < v.values.size(); ++i) out.push_back(*Utf16FromUtf8(values.Next()));
    return out;
  }
  const int64_t direction = v.first <= v.last ? 1 : -1;
  const int64_t width = v.numeral.notation == Numeral::Notation::Positional ? v.width : 0;
  for (int64_t x = v.first; direction > 0 ? x <= v.last : x >= v.last; x += direction * int64_t{v.step}) {
    out.push_back(ReferencePadded(ReferenceNumeral(v.numeral, x), width, v.zerosBeforeSign,
                                  static_cast<char16_t>(v.numeral.digits->characters()[0])));
  }
  return out;
}

inline std::string ReferenceGenerate(const Request& r) {
  const std::u16string text =
      r.templateUtf8.empty() ? ReferenceWellFormed(r.templateText) : *Utf16FromUtf8(r.templateUtf8);
  std::vector<std::u16string> names;
  std::vector<std::vector<std::u16string>> values;
  for (const Variable& v : r.variables) {
    names.push_back(ReferenceWellFormed(v.name));
    values.push_back(ReferenceValues(v));
  }
  const size_t n = values.size();
  std::vector<size_t> at(n, 0);  // current value index per variable
  for (const auto& list : values) {
    if (list.empty()) return {};
  }
  std::u16string out;
  for (uint64_t copy = 0;; ++copy) {
    if (copy != 0) out += ReferenceWellFormed(r.separator);
    for (size_t i = 0; i < text.size();) {
      size_t best = n;
      for (size_t k = 0; k < n; ++k) {
        if (!names[k].empty() && std::u16string_view(text).substr(i).starts_with(names[k]) &&
            (best == n || names[k].size() > names[best].size())) {
          best = k;
        }
      }
      if (best == n) {
        out.push_back(text[i++]);
      } else {
        out += values[best][at[best]];
        i += names[best].size();
      }
    }
    if ((copy + 1) % r.repeat != 0) continue;
    if (r.combination == Combination::Zip) {
      for (size_t k = 0; k < n; ++k) {
        if (++at[k] == values[k].size()) return Utf8FromUtf16(out);
      }
    } else {
      size_t k = n;
      while (k != 0 && at[k - 1] + 1 == values[k - 1].size()) at[--k] = 0;
      if (k == 0) return Utf8FromUtf16(out);
      ++at[k - 1];
    }
  }
}

}  // namespace plenwick::testing
