// The line feeds of a text, found a block at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plenwick::internal {

// The line feeds of a text, found in order: with SSE2 from one mask per 64
// bytes (a memchr call per short line costs several times more), which
// reads up to 63 bytes past the text's end: kSlack must follow it.
class LineFeeds {
 public:
  LineFeeds(const char* begin, const char* end) : block_(begin), end_(end), mask_(begin < end ? Mask(begin) : 0) {}

  // The first line feed at or after `from`, which is at or after the one
  // given last; nullptr when none is left.
  const char* Next(const char* from) {
#if defined(__SSE2__)
    for (;;) {
      if (from >= end_) return nullptr;
      if (from - block_ >= 64) {
        block_ += (from - block_) / 64 * 64;
        mask_ = Mask(block_);
      }
      const uint64_t m = mask_ & (~uint64_t{0} << (from - block_));
      if (m != 0) {
        const char* hit = block_ + __builtin_ctzll(m);
        return hit < end_ ? hit : nullptr;
      }
      from = block_ + 64;
    }
#else
    return from >= end_ ? nullptr : static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end_ - from)));
#endif
  }

 private:
  static uint64_t Mask([[maybe_unused]] const char* p) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    uint64_t m = 0;
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      m |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)))) << (16 * i);
    }
    return m;
#else
    return 0;
#endif
  }

  const char* block_;  // 64 bytes whose line feeds mask_ holds
  const char* end_;
  uint64_t mask_;  // 0 for an empty text, which is never read
};

}  // namespace plenwick::internal
