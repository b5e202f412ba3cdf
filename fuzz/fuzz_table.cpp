// The table reader on arbitrary bytes, read in pieces of every size, against
// the reference reader (tests/support/reference_table.h): the same records,
// or the same fault at the same row and column.
//
// After the first record, records are also taken in bulk (ParseReady and
// TakeReady, as the engine takes a table's rows), some of each batch, all or
// none, between records read one by one: the same records either way.
//
// Input: the first byte chooses the delimiter (low bit: comma or tab) and the
// size of the pieces the bytes arrive in (the rest, 1..128); the rest is the
// table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/table.h"
#include "tests/support/reference_table.h"

namespace {

const char* KindName(plenwick::TableFault::Kind kind) {
  using Kind = plenwick::TableFault::Kind;
  switch (kind) {
    case Kind::None: return "";
    case Kind::UnclosedQuote: return "UnclosedQuote";
    case Kind::TextAfterQuote: return "TextAfterQuote";
    case Kind::NotInEncoding: return "NotInEncoding";
    default: return "other";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const char delimiter = (data[0] & 1) != 0 ? '\t' : ',';
  const size_t piece = (data[0] >> 1) + 1;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  size_t at = 0;
  plenwick::TableFormat format;
  format.delimiter = delimiter;
  plenwick::TableReader reader(
      [&](char* buffer, size_t capacity) -> int64_t {
        const size_t n = std::min({piece, capacity, text.size() - at});
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return static_cast<int64_t>(n);
      },
      format);
  std::vector<std::vector<std::string>> records;
  plenwick::TableRow row;
  std::vector<std::string_view> ready;
  size_t round = 0;
  for (;;) {
    if (!records.empty() && ++round % 2 == 0) {
      const size_t columns = records.front().size();
      const size_t max = 1 + round % 7;
      const size_t n = reader.ParseReady(columns, max, ready);
      const size_t take = n == 0 ? 0 : (round / 2) % (n + 1);
      for (size_t k = 0; k < take; ++k)
        records.emplace_back(ready.begin() + k * columns, ready.begin() + (k + 1) * columns);
      reader.TakeReady(take, ready, row);
      if (take != 0) continue;
    }
    if (!reader.Next(row)) break;
    std::vector<std::string> fields;
    for (size_t i = 0; i < row.size(); ++i) fields.emplace_back(row.field(i));
    records.push_back(std::move(fields));
  }
  const plenwick::testing::ReferenceTable expected = plenwick::testing::ReadReferenceTable(text, delimiter);
  const plenwick::TableFault& fault = reader.fault();
  if (expected.fault != KindName(fault.kind)) std::abort();
  if (!expected.fault.empty() && (expected.row != fault.row || expected.column != fault.column)) std::abort();
  if (records != expected.records) std::abort();
  return 0;
}
