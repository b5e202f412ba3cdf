// Short copies that rely on slack after a buffer: a run is moved as one
// fixed-size copy that may read and write past its end, which costs less
// than a copy of the exact size for the short runs items are made of.
#pragma once

#include <cstddef>
#include <cstring>

namespace plenwick::internal {

// Units of slack after every buffer that CopyShort writes into or reads from.
template <typename CharT>
constexpr size_t kSlack = 64 / sizeof(CharT);

// Copies a short run as one fixed-size move of kSlack units, which reads and
// writes past the run; longer runs take an ordinary copy.
template <typename CharT>
inline void CopyShort(CharT* dst, const CharT* src, size_t n) {
  if (n <= kSlack<CharT>) {
    std::memcpy(dst, src, 64);
  } else {
    std::memcpy(dst, src, n * sizeof(CharT));
  }
}

// CopyShort for runs that are mostly much shorter than kSlack: one 16-byte
// move where that is enough.
template <typename CharT>
inline void CopyShorter(CharT* dst, const CharT* src, size_t n) {
  if (n * sizeof(CharT) <= 16) {
    std::memcpy(dst, src, 16);
  } else {
    CopyShort(dst, src, n);
  }
}

}  // namespace plenwick::internal
