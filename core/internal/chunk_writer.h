// The writer that hands a sink chunks of at most 256 KiB cut at character
// boundaries, from runs copied into one fixed buffer.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>

#include "core/internal/short_copy.h"

namespace plenwick::internal {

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

// The writer every generation step writes UTF-8 to.
using ItemWriter = ChunkWriter<char, std::function<bool(std::string_view)>>;

}  // namespace plenwick::internal
