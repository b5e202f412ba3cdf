// Throughput of the generator in memory and as a UTF-8 stream.
#include <benchmark/benchmark.h>

#include <variant>

#include "core/generate.h"
#include "core/sequence.h"

namespace {

// "{n}" over a range, joined by CR LF, as the window's form reads it.
plenwick::Request Request(std::u16string tmpl, std::u16string start, std::u16string end, bool letters = false) {
  // The letters flag picks one value kind, and both ends are read in that kind, so start and end
  // must be written alike, digits or letter codes.
  const plenwick::ValueKind kind = letters ? plenwick::ValueKind::Letters : plenwick::ValueKind::Digits;
  // Both texts must be valid in the chosen kind, because the parse result is dereferenced without
  // a check.
  const int32_t first = *plenwick::ValueFromText(start, kind);
  const int32_t last = *plenwick::ValueFromText(end, kind);
  plenwick::Request r;
  r.templateText = std::move(tmpl);
  plenwick::Variable v =
      letters ? plenwick::Variable::Letters(u"{n}", first, last) : plenwick::Variable::Numbers(u"{n}", first, last);
  v.zerosBeforeSign = !letters;
  r.variables.push_back(std::move(v));
  r.separator = u"\r\n";
  return r;
}

void Report(benchmark::State& state, const plenwick::Request& r) {
  // Report runs after the timed loop, so ItemCount and LengthsOf are computed once, outside the
  // measured time.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * plenwick::ItemCount(r)));
  // The byte rate is the UTF-16 length times two bytes per unit, even for the UTF-8 stream
  // benchmark, whose chunks are counted but not reported.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plenwick::LengthsOf(r).utf16 * 2));
}

void BM_GenerateUtf16Numbers(benchmark::State& state) {
  // The end is "1" followed by range(0) zeros: Arg(6) gives 1..1,000,000 and Arg(7) gives
  // 1..10,000,000.
  const plenwick::Request r =
      Request(u"No.{n}", u"1", std::u16string(u"1") + std::u16string(static_cast<size_t>(state.range(0)), u'0'));
  for (auto _ : state) {
    std::variant<std::u16string, plenwick::Refusal> result = plenwick::GenerateUtf16(r);
    // std::get throws if a Refusal comes back, so a refused request stops the benchmark instead of
    // timing nothing.
    benchmark::DoNotOptimize(std::get<std::u16string>(result).data());
  }
  Report(state, r);
}
BENCHMARK(BM_GenerateUtf16Numbers)->Arg(6)->Arg(7)->Unit(benchmark::kMillisecond);

void BM_GenerateUtf16Letters(benchmark::State& state) {
  const plenwick::Request r = Request(u"Cell {n}", u"A", u"JXLKR", true);  // the 5,000,000th code
  for (auto _ : state) {
    std::variant<std::u16string, plenwick::Refusal> result = plenwick::GenerateUtf16(r);
    benchmark::DoNotOptimize(std::get<std::u16string>(result).data());
  }
  Report(state, r);
}
BENCHMARK(BM_GenerateUtf16Letters)->Unit(benchmark::kMillisecond);

void BM_StreamUtf8(benchmark::State& state, std::u16string start, std::u16string end) {
  const plenwick::Request r = Request(u"No.{n}", std::move(start), std::move(end));
  for (auto _ : state) {
    // Every chunk is accepted by returning true, and only its size is summed.
    size_t bytes = 0;
    (void)plenwick::StreamUtf8(r, [&](std::string_view chunk) {
      bytes += chunk.size();
      return true;
    });
    benchmark::DoNotOptimize(bytes);
  }
  Report(state, r);
}
BENCHMARK_CAPTURE(BM_StreamUtf8, Numbers, u"1", u"10000000")->Unit(benchmark::kMillisecond);
// Every item here carries a minus sign.
BENCHMARK_CAPTURE(BM_StreamUtf8, NegativeNumbers, u"-10000000", u"-1")->Unit(benchmark::kMillisecond);

// The worst case of a naive search: a 1 MB template of 'a' and a 100 KB
// variable of 'a's ending in 'b', which almost matches at every position.
void BM_LongVariableSearch(benchmark::State& state) {
  // The range 1..1 gives one item, and the template has no "{n}" in it.
  plenwick::Request r = Request(std::u16string(1000000, u'a'), u"1", u"1");
  // The name is 99,999 'a's and a 'b', 100,000 units, which never occurs in a template with no
  // 'b'.
  r.variables[0].name = std::u16string(100000 - 1, u'a') + u"b";
  for (auto _ : state) benchmark::DoNotOptimize(plenwick::LengthsOf(r));
}
BENCHMARK(BM_LongVariableSearch)->Unit(benchmark::kMillisecond);

void BM_ResultLength(benchmark::State& state) {
  // The full int32 range is 4,294,967,296 items, too many to generate, so only the length
  // computation is timed.
  const plenwick::Request r = Request(u"No.{n}", u"-2147483648", u"2147483647");
  for (auto _ : state) benchmark::DoNotOptimize(plenwick::LengthsOf(r));
}
BENCHMARK(BM_ResultLength);

}  // namespace
