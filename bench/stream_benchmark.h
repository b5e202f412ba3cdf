// Times the generator's UTF-8 stream of one request, counting its items and
// bytes, with every chunk dropped as it comes.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "core/generate.h"

namespace plenwick::bench {

inline void RunStream(benchmark::State& state, const Request& r) {
  uint64_t bytes = 0;
  for (auto _ : state) {
    (void)StreamUtf8(r, [&](std::string_view chunk) {
      bytes += chunk.size();
      benchmark::DoNotOptimize(chunk.data());
      return true;
    });
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ItemCount(r)));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

}  // namespace plenwick::bench
