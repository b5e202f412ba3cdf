// The linear search for a name in a text.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace plenwick::internal {

enum class Overlaps { Skip, Include };

// Calls on_match(offset) for each occurrence of `needle` in `text`, left to
// right: the non-overlapping ones, or with Overlaps::Include every one.
// Knuth-Morris-Pratt with a memchr skip to the first unit: time linear in
// text.size() + needle.size() whatever they hold (the standard searchers are
// quadratic at worst). An empty needle never matches.
template <typename CharT, typename OnMatch>
void ForEachMatch(std::basic_string_view<CharT> text, std::basic_string_view<CharT> needle, OnMatch on_match,
                  Overlaps overlaps = Overlaps::Skip) {
  const size_t m = needle.size();
  if (m == 0 || m > text.size()) return;
  // fail[j]: length of the longest proper border of needle[0..j].
  std::vector<size_t> fail(m, 0);
  for (size_t j = 1, k = 0; j < m; ++j) {
    while (k > 0 && needle[j] != needle[k]) k = fail[k - 1];
    if (needle[j] == needle[k]) ++k;
    fail[j] = k;
  }
  const size_t n = text.size();
  for (size_t i = 0, j = 0; i < n;) {
    if (j == 0) {
      if constexpr (sizeof(CharT) == 1) {
        const void* hit = std::memchr(text.data() + i, needle[0], n - i);
        if (hit == nullptr) return;
        i = static_cast<size_t>(static_cast<const CharT*>(hit) - text.data());
      } else {
        while (i < n && text[i] != needle[0]) ++i;
        if (i == n) return;
      }
    }
    if (text[i] == needle[j]) {
      ++i;
      if (++j == m) {
        on_match(i - m);
        j = overlaps == Overlaps::Skip ? 0 : fail[m - 1];
      }
    } else {
      j = fail[j - 1];  // j > 0 here: the skip put a match of needle[0] at i
    }
  }
}

}  // namespace plenwick::internal
