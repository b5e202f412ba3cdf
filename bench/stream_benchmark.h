// Times the generator's UTF-8 stream of a request, counting its items and
// bytes, with every chunk dropped as it comes.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/generate.h"

namespace plenwick::bench {

// The bytes of one stream of `r`.
inline uint64_t StreamedBytes(const Request& r) {
  uint64_t bytes = 0;
  (void)StreamUtf8(r, [&](std::string_view chunk) {
    bytes += chunk.size();
    benchmark::DoNotOptimize(chunk.data());
    return true;
  });
  return bytes;
}

inline void RunStream(benchmark::State& state, const Request& r) {
  uint64_t bytes = 0;
  for (auto _ : state) bytes += StreamedBytes(r);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ItemCount(r)));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// Reads `text` from its start in pieces of at most 64 KiB, as plenwick-batch
// reads a file it streams.
inline ReadBytes InPieces(const std::string& text) {
  return [&text, at = size_t{0}](char* buffer, size_t capacity) mutable {
    const size_t n = std::min({capacity, size_t{64} * 1024, text.size() - at});
    std::memcpy(buffer, text.data() + at, n);
    at += n;
    return static_cast<int64_t>(n);
  };
}

// Times a request read from streamed input, made afresh for every run by
// `make`, which gives `items` items.
template <typename MakeRequest>
void RunStreamed(benchmark::State& state, uint64_t items, const MakeRequest& make) {
  uint64_t bytes = 0;
  for (auto _ : state) bytes += StreamedBytes(make());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

}  // namespace plenwick::bench
