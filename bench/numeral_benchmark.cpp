// Throughput of the generator per numeral: "No.{n}" over 1..10,000,000 in
// each (Roman over 1..3999, repeated), against decimal; repeats; a streamed
// list zipped with a range.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/stream_benchmark.h"
#include "core/generate.h"

namespace {

using plenwick::Request;
using plenwick::Variable;

using plenwick::bench::RunStream;

// The fourth and fifth arguments, 1 and 0, are passed so that the numeral can be given.
Request Numbers(plenwick::Numeral numeral, int32_t last, uint32_t repeat = 1) {
  Request r;
  r.templateText = u"No.{n}";
  r.variables = {Variable::Numbers(u"{n}", 1, last, 1, 0, numeral)};
  // ItemCount in RunStream decides the item count that is reported.
  r.repeat = repeat;
  return r;
}

void BM_Decimal(benchmark::State& state) { RunStream(state, Numbers(plenwick::kDecimal, 10000000)); }
void BM_Hex(benchmark::State& state) { RunStream(state, Numbers(plenwick::kHex, 10000000)); }
void BM_Octal(benchmark::State& state) { RunStream(state, Numbers(plenwick::kOctal, 10000000)); }
void BM_Binary(benchmark::State& state) { RunStream(state, Numbers(plenwick::kBinary, 10000000)); }
void BM_Chinese(benchmark::State& state) { RunStream(state, Numbers(plenwick::kChinese, 10000000)); }
void BM_ChineseFinancial(benchmark::State& state) { RunStream(state, Numbers(plenwick::kChineseFinancial, 10000000)); }
// Roman runs over only 1..3999; 2,500 repeats give 9,997,500 items, close to the 10,000,000 of the
// others.
void BM_Roman(benchmark::State& state) { RunStream(state, Numbers(plenwick::kRomanCapital, 3999, 2500)); }
// 3,333,333 values times 3 repeats gives 9,999,999 items, matching BM_Decimal's count.
void BM_DecimalRepeat3(benchmark::State& state) { RunStream(state, Numbers(plenwick::kDecimal, 3333333, 3)); }
BENCHMARK(BM_Decimal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Octal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Binary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Chinese)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChineseFinancial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Roman)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimalRepeat3)->Unit(benchmark::kMillisecond);

// A 1,000,000-line list read through the streamed reader (from memory, in
// 64 KiB reads) zipped with 1..1,000,000: "{n} {x}".
void BM_StreamedListZip(benchmark::State& state) {
  // The text is built once, outside the timed loop, and the reader only copies from it.
  std::string text;
  // i is widened to int64_t because 1,000,000 × 7919 = 7,919,000,000 overflows int32.
  for (int i = 1; i <= 1000000; ++i) text += "word-" + std::to_string(int64_t{i} * 7919 % 100003) + "\n";
  uint64_t bytes = 0;
  for (auto _ : state) {
    // A fresh shared position for each run makes every stream start at the beginning of the text,
    // while copies of the reader share that position.
    auto at = std::make_shared<size_t>(0);
    Request r;
    r.templateText = u"{n} {x}";
    r.combination = plenwick::Combination::Zip;
    r.variables = {Variable::List(u"{x}", plenwick::ValueList::Streamed([&text, at](char* buffer, size_t capacity) {
                                    // Each read fills up to the capacity it is given, and returns
                                    // 0 once the whole text has been handed out.
                                    const size_t n = std::min(capacity, text.size() - *at);
                                    std::memcpy(buffer, text.data() + *at, n);
                                    *at += n;
                                    return static_cast<int64_t>(n);
                                  })),
                   Variable::Numbers(u"{n}", 1, 1000000)};
    (void)plenwick::StreamUtf8(r, [&](std::string_view chunk) {
      // The bytes actually streamed are summed over all runs.
      bytes += chunk.size();
      return true;
    });
  }
  // The item count is fixed at 1,000,000 per run, the length of the zipped range, rather than
  // taken from ItemCount.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000000);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_StreamedListZip)->Unit(benchmark::kMillisecond);

}  // namespace
