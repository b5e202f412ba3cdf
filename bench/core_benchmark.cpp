// Throughput of the generator in memory and as a UTF-8 stream.
#include <benchmark/benchmark.h>

#include "core/batch.h"

namespace {

using plenwick::GenerationRequest;

GenerationRequest Request(std::u16string tmpl, std::u16string start, std::u16string end, bool letters = false) {
  GenerationRequest r;
  r.templateText = std::move(tmpl);
  r.variable = u"{n}";
  r.startText = std::move(start);
  r.endText = std::move(end);
  r.kind = letters ? plenwick::ValueKind::Letters : plenwick::ValueKind::Digits;
  return r;
}

void Report(benchmark::State& state, const GenerationRequest& r) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * plenwick::ItemCount(r)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plenwick::ResultLength(r) * 2));
}

void BM_GenerateBatchNumbers(benchmark::State& state) {
  const GenerationRequest r = Request(u"No.{n}", u"1", std::u16string(u"1") + std::u16string(state.range(0), u'0'));
  for (auto _ : state) {
    plenwick::GenerationOutcome outcome = plenwick::GenerateBatch(r);
    benchmark::DoNotOptimize(outcome.result.data());
  }
  Report(state, r);
}
BENCHMARK(BM_GenerateBatchNumbers)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_GenerateBatchLetters(benchmark::State& state) {
  const GenerationRequest r = Request(u"Cell {n}", u"A", u"JXLKR", true);  // the 5,000,000th code
  for (auto _ : state) {
    plenwick::GenerationOutcome outcome = plenwick::GenerateBatch(r);
    benchmark::DoNotOptimize(outcome.result.data());
  }
  Report(state, r);
}
BENCHMARK(BM_GenerateBatchLetters)->Unit(benchmark::kMillisecond);

void BM_StreamUtf8(benchmark::State& state, std::u16string start, std::u16string end) {
  const GenerationRequest r = Request(u"No.{n}", std::move(start), std::move(end));
  for (auto _ : state) {
    size_t bytes = 0;
    (void)plenwick::StreamBatchUtf8(r, [&](std::string_view chunk) {
      bytes += chunk.size();
      return true;
    });
    benchmark::DoNotOptimize(bytes);
  }
  Report(state, r);
}
BENCHMARK_CAPTURE(BM_StreamUtf8, Numbers, u"1", u"10000000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamUtf8, NegativeNumbers, u"-10000000", u"-1")->Unit(benchmark::kMillisecond);

// The worst case of a naive search: a 1 MB template of 'a' and a 100 KB
// variable of 'a's ending in 'b', which almost matches at every position.
void BM_LongVariableSearch(benchmark::State& state) {
  GenerationRequest r = Request(std::u16string(1000000, u'a'), u"1", u"1");
  r.variable = std::u16string(100000 - 1, u'a') + u"b";
  for (auto _ : state) benchmark::DoNotOptimize(plenwick::ResultLength(r));
}
BENCHMARK(BM_LongVariableSearch)->Unit(benchmark::kMillisecond);

void BM_ResultLength(benchmark::State& state) {
  const GenerationRequest r = Request(u"No.{n}", u"-2147483648", u"2147483647");
  for (auto _ : state) benchmark::DoNotOptimize(plenwick::ResultLength(r));
}
BENCHMARK(BM_ResultLength);

}  // namespace
