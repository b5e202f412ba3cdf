// Throughput of the several-variable generator as a UTF-8 stream.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <variant>

#include "bench/stream_benchmark.h"
#include "core/generate.h"
#include "core/table.h"

namespace {

using plenwick::Request;
using plenwick::Variable;

using plenwick::bench::InPieces;
using plenwick::bench::RunStream;
using plenwick::bench::RunStreamed;

Request Make(std::u16string tmpl, std::vector<Variable> variables,
             plenwick::Combination combination = plenwick::Combination::Product) {
  Request r;
  r.templateText = std::move(tmpl);
  r.variables = std::move(variables);
  r.combination = combination;
  return r;
}

// "{n}" over 1..70,000,000, every 7th value: 10,000,000 items.
void BM_Step7(benchmark::State& state) { RunStream(state, Make(u"{n}", {Variable::Numbers(u"{n}", 1, 70000000, 7)})); }
BENCHMARK(BM_Step7)->Unit(benchmark::kMillisecond);

// "{n}" over -5,000,000..5,000,000.
void BM_Negative(benchmark::State& state) {
  RunStream(state, Make(u"{n}", {Variable::Numbers(u"{n}", -5000000, 5000000)}));
}
BENCHMARK(BM_Negative)->Unit(benchmark::kMillisecond);

// Plates, rows and zero-padded columns: 960,000 items.
void BM_Plates(benchmark::State& state) {
  RunStream(state, Make(u"Plate {p} well {r}{c}", {Variable::Numbers(u"{p}", 1, 10000), Variable::Letters(u"{r}", 1, 8),
                                                   Variable::Numbers(u"{c}", 1, 12, 1, 2)}));
}
BENCHMARK(BM_Plates)->Unit(benchmark::kMillisecond);

// A 100,000-value list of varying lengths zipped with 1..100,000.
void BM_ListZip(benchmark::State& state) {
  plenwick::ValueList list;
  for (int i = 0; i < 100000; ++i)
    list.Add(std::u16string(static_cast<size_t>(5 + i % 7), static_cast<char16_t>(u'a' + i % 26)));
  RunStream(state, Make(u"{n}\t{name}", {Variable::List(u"{name}", list), Variable::Numbers(u"{n}", 1, 100000)},
                        plenwick::Combination::Zip));
}
BENCHMARK(BM_ListZip)->Unit(benchmark::kMillisecond);

// The same from the lines of a 100,000-line text read where it lies, as
// plenwick-batch reads a list file: "{n} {x}", lines of 7 to 12 bytes.
void BM_ListLinesZip(benchmark::State& state) {
  std::string text;
  for (int i = 1; i <= 100000; ++i) text += "word-" + std::to_string(i * 7919 % 100003) + "\n";
  plenwick::ValueList::FromLinesOutcome lines = plenwick::ValueList::FromLines(text);
  RunStream(state,
            Make(u"{n} {x}", {Variable::List(u"{x}", std::move(lines.list)), Variable::Numbers(u"{n}", 1, 100000)},
                 plenwick::Combination::Zip));
}
BENCHMARK(BM_ListLinesZip)->Unit(benchmark::kMillisecond);

// A 1,000,000-line list read in pieces of 64 KiB, as plenwick-batch reads a
// list file it streams, zipped with 1..1,000,000: "{n} {x}", lines of 7 to
// 13 bytes, one in seven with a two-byte character.
void BM_StreamedListZip(benchmark::State& state) {
  std::string text;
  for (int i = 1; i <= 1000000; ++i) {
    text += (i % 7 == 0 ? "\xC3\xA9lan-" : "word-") + std::to_string(int64_t{i} * 7919 % 100003) + "\n";
  }
  RunStreamed(state, 1000000, [&] {
    return Make(
        u"{n} {x}",
        {Variable::List(u"{x}", plenwick::ValueList::Streamed(InPieces(text))), Variable::Numbers(u"{n}", 1, 1000000)},
        plenwick::Combination::Zip);
  });
}
BENCHMARK(BM_StreamedListZip)->Unit(benchmark::kMillisecond);

// A 1,000,000-row, 5-column CSV table (quoted fields, Chinese text, one row
// in seven with doubled quotes) read in pieces of 64 KiB, through a 3-line
// template: the mail merge of bench/table_runs.sh without its file reads.
void BM_Table(benchmark::State& state) {
  const char* const cities[] = {"北京", "上海", "Xi'an", "\"Guangzhou, GD\"", "深圳"};
  std::string text = "id,name,city,amount,note\r\n";
  for (int i = 1; i <= 1000000; ++i) {
    text.append(std::to_string(i)).append(",张三").append(std::to_string(i % 1000)).append(",");
    text.append(cities[i % 5]).append(",\"").append(std::to_string(i % 100000)).append(",");
    text.append(std::to_string(i % 100 / 10)).append(std::to_string(i % 10)).append("\",");
    text.append(i % 7 == 0 ? "\"said \"\"hi\"\"\"" : "none").append("\r\n");
  }
  RunStreamed(state, 1000000, [&] {
    const auto table = std::get<std::shared_ptr<plenwick::Table>>(plenwick::Table::Open(InPieces(text), {}));
    Request r = Make(u"Dear {name} (no. {id}),\nyour balance in {city} is {amount}.\nNote: {note}", {});
    const std::u16string names[] = {u"{id}", u"{name}", u"{city}", u"{amount}", u"{note}"};
    for (size_t c = 0; c < 5; ++c) r.variables.push_back(Variable::Column(names[c], table, c));
    return r;
  });
}
BENCHMARK(BM_Table)->Unit(benchmark::kMillisecond);

}  // namespace
