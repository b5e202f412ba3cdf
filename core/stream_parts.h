// Parts shared by the batch generators in this folder (not an interface of
// the core): the linear search for a name, the short copies that rely on
// slack after a buffer, and the writer that hands a sink chunks of at most
// 256 KiB cut at character boundaries.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plenwick::detail {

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

// How a run handed to a writer may be read: Padded runs have kSlack units
// after them (rendered items and blocks), Exact runs do not (template pieces,
// values, the separator).
enum class Source { Padded, Exact };

inline bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }
inline bool StartsCharacter(char16_t c) { return c < 0xDC00 || c > 0xDFFF; }

// Collects output in a fixed buffer and hands it to the sink a chunk at a
// time. Chunks end where runs end, so at character boundaries; a run longer
// than a chunk is handed on in slices cut at character boundaries.
template <typename CharT, typename Sink>
class ChunkWriter {
 public:
  explicit ChunkWriter(const Sink& sink) : sink_(sink), buf_(new CharT[kChunk + kSlack<CharT>]) {}

  void Put(const CharT* p, size_t n, Source source = Source::Padded) {
    if (n >= kDirect) {
      // Copying a run this long would cost more than the extra hand-over.
      Flush();
      PutLong(p, n);
      return;
    }
    if (n > kChunk - len_) Flush();
    assert(len_ + n <= kChunk);
    if (source == Source::Padded) {
      CopyShort(buf_.get() + len_, p, n);
    } else {
      std::memcpy(buf_.get() + len_, p, n * sizeof(CharT));
    }
    len_ += n;
  }

  // Room for a run of `n` units (at most kMaxRoom) written in place and
  // then kept with Commit: kSlack units follow it, so short copies may land
  // there.
  CharT* Room(size_t n) {
    assert(n <= kMaxRoom);
    if (n > kChunk - len_) Flush();
    return buf_.get() + len_;
  }
  void Commit(size_t n) { len_ += n; }

  static constexpr size_t kMaxRoom = size_t{32} * 1024 / sizeof(CharT);

  void Flush() {
    if (len_ != 0) Deliver(std::basic_string_view<CharT>(buf_.get(), len_));
    len_ = 0;
  }

  bool stopped() const { return stopped_; }

 private:
  static constexpr size_t kChunk = size_t{256} * 1024 / sizeof(CharT);
  static constexpr size_t kDirect = size_t{32} * 1024 / sizeof(CharT);
  static_assert(kMaxRoom <= kDirect);

  // A run of at least kDirect units, after a flush: slices of up to a chunk
  // straight from the run; a short rest is kept in the buffer.
  [[gnu::noinline]] void PutLong(const CharT* p, size_t n) {
    while (n > kChunk && !stopped_) {
      size_t cut = kChunk;
      while (cut > 0 && !StartsCharacter(p[cut])) --cut;
      if (cut == 0) cut = kChunk;  // not text: nothing to keep whole
      Deliver(std::basic_string_view<CharT>(p, cut));
      p += cut;
      n -= cut;
    }
    if (n > kChunk) return;  // stopped
    if (n >= kDirect) {
      Deliver(std::basic_string_view<CharT>(p, n));
    } else {
      std::memcpy(buf_.get(), p, n * sizeof(CharT));  // the run's tail has no slack of its own
      len_ = n;
    }
  }

  void Deliver(std::basic_string_view<CharT> chunk) {
    assert(chunk.size() <= kChunk);
    if (!stopped_ && !sink_(chunk)) stopped_ = true;
  }

  const Sink& sink_;
  std::unique_ptr<CharT[]> buf_;  // kChunk units and the slack, left unset: pages are mapped as the text reaches them
  size_t len_ = 0;
  bool stopped_ = false;
};

}  // namespace plenwick::detail
