// The entry points, and the choice of the way each item is written:
//   - DirectItems (internal/direct_items.h): items written straight into the
//     writer, for a zip, or one variable that Runs does not serve.
//   - Runs (internal/runs.h): in a product, whole runs of the innermost
//     counting range written from blocks rendered once and patched where the
//     shared digits moved.
//   - Cycles (internal/cycles.h): whole cycles of the inner ranges of a
//     product, patched where the outer variables' texts moved.
//   - Otherwise item by item: the odometer (internal/odometer.h) moves the
//     cursors and patches the rendered item (internal/item_renderer.h).
//     Items too large to render whole go to the writer piece by piece, so a
//     template of any size is never copied.
// Everything is written as UTF-8 to the chunk writer (internal/chunk_writer.h);
// UTF-16 is converted from its chunks.
#include "core/generate.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/internal/chunk_writer.h"
#include "core/internal/cursor.h"
#include "core/internal/cycles.h"
#include "core/internal/direct_items.h"
#include "core/internal/item_renderer.h"
#include "core/internal/list_source.h"
#include "core/internal/odometer.h"
#include "core/internal/runs.h"
#include "core/utf.h"

namespace plenwick {
namespace {

using internal::Advance;
using internal::Cursor;
using internal::Cycles;
using internal::DirectItems;
using internal::ItemRenderer;
using internal::ItemWriter;
using internal::LargeItems;
using internal::Moved;
using internal::Plan;
using internal::PutPieceByPiece;
using internal::Runs;
using internal::Source;
using Reason = Refusal::Reason;

std::optional<Refusal> Generate(const Request& r, ItemWriter& out) {
  const Plan plan(r);
  std::vector<Cursor> cursors;
  cursors.reserve(r.variables.size());
  for (const Variable& v : r.variables) cursors.emplace_back(v);
  for (const Cursor& c : cursors) {
    if (c.empty()) return std::nullopt;
  }
  const uint32_t repeat = r.repeat;
  if (LargeItems(plan, cursors)) {
    bool first = true;
    do {
      for (uint32_t copy = 0; copy < repeat && !out.stopped(); ++copy) {
        PutPieceByPiece(plan, cursors, out, !first);
        first = false;
      }
    } while (!out.stopped() && Advance(r.combination, cursors, nullptr) != Moved::Nothing);
    return std::nullopt;
  }
  ItemRenderer item(plan, cursors);
  std::optional<Runs> runs;
  std::optional<Cycles> cycles;
  std::optional<DirectItems> direct;
  if (r.combination == Combination::Product) {
    runs.emplace(cursors.back(), cursors.size() - 1, repeat);
    if (cursors.size() > 1) cycles.emplace(cursors, item, repeat);
  }
  // When every variable after the first follows it (one variable, or one
  // table's columns), the product moves them together, as a zip does.
  const bool together = std::all_of(cursors.begin() + 1, cursors.end(), [](const Cursor& c) { return c.follows(); });
  if (r.combination == Combination::Zip || together) direct.emplace(plan, cursors, repeat);
  out.Put(item.item().data(), item.item().size());
  for (uint32_t copy = 1; copy < repeat && !out.stopped(); ++copy) {
    out.Put(item.with_separator().data(), item.with_separator().size());
  }
  while (!out.stopped()) {
    if (direct && direct->Emit(out)) {
      item.Render();
      continue;
    }
    const Moved moved = Advance(r.combination, cursors, &item);
    if (moved == Moved::Nothing) break;
    if (runs && moved == Moved::More) {
      runs->Clear();
      if (cycles && cycles->Emit(out)) continue;
    }
    if (runs && runs->Emit(item, out)) continue;
    for (uint32_t copy = 0; copy < repeat && !out.stopped(); ++copy) {
      out.Put(item.with_separator().data(), item.with_separator().size());
    }
  }
  return std::nullopt;
}

// The refusal a streamed list or table met while the batch was written.
std::optional<Refusal> ListRefusal(const Request& r, const std::vector<const ValueList::Source*>& sources) {
  for (size_t i = 0; i < r.variables.size(); ++i) {
    const ValueList::Source* s = sources[i];
    if (s == nullptr) continue;
    if (s->bad_line != 0) return Refusal{Reason::ListNotUtf8, i, 0, s->bad_line, 0};
    if (s->long_line != 0) {
      return Refusal{Reason::ListLineTooLong, i, static_cast<int64_t>(s->max_line), s->long_line, 0};
    }
    if (s->too_large_line != 0) return Refusal{Reason::ListLineOutOfMemory, i, 0, s->too_large_line, 0};
    if (s->error != 0) return Refusal{Reason::ListUnreadable, i, 0, 0, s->error};
  }
  for (size_t i = 0; i < r.variables.size(); ++i) {
    const Variable& v = r.variables[i];
    if (v.kind == Variable::Kind::Column && v.column == 0 && v.table->fault()) {
      return Refusal{Reason::TableRowFault, i, 0, v.table->fault().row, 0};
    }
  }
  return std::nullopt;
}

// Writes UTF-16 chunks of at most 32 Ki units, never ending on a high
// surrogate, from UTF-8 chunks that end at character boundaries.
class Utf16Chunks {
 public:
  explicit Utf16Chunks(const Utf16Sink& sink) : sink_(sink) {}

  bool Put(std::string_view utf8) {
    buf_.resize(utf8.size());
    std::u16string_view rest(buf_.data(), WriteUtf16(utf8, buf_.data()));
    while (!rest.empty()) {
      size_t cut = std::min(rest.size(), kChunk);
      if (cut < rest.size() && rest[cut - 1] >= 0xD800 && rest[cut - 1] <= 0xDBFF) --cut;
      if (!sink_(rest.substr(0, cut))) return false;
      rest.remove_prefix(cut);
    }
    return true;
  }

 private:
  static constexpr size_t kChunk = size_t{32} * 1024;
  const Utf16Sink& sink_;
  std::u16string buf_;
};

// Asks the system to provide a large buffer's pages in one go: touching a
// fresh page at a time costs about twice as much overall on the machines
// measured. Only a hint; nothing depends on it succeeding.
void PrefaultForWriting(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr size_t kMinBytes = size_t{16} << 20;
  if (bytes < kMinBytes) return;
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
  if (begin < end) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace

std::variant<std::u16string, Refusal> GenerateUtf16(const Request& r) {
  if (std::optional<Refusal> refusal = Check(r)) return *refusal;
  bool streamed = false;
  for (const Variable& v : r.variables) streamed = streamed || v.Streamed() || v.kind == Variable::Kind::Column;
  const uint64_t length = streamed ? 0 : LengthsOf(r).utf16;  // a streamed list's or a table's is not known
  std::u16string result;
  try {
    if (length > result.max_size()) throw std::bad_alloc();
    result.reserve(static_cast<size_t>(length));
    PrefaultForWriting(result.data(), static_cast<size_t>(length) * sizeof(char16_t));
  } catch (const std::bad_alloc&) {
    return Refusal{Reason::TooLarge};
  } catch (const std::length_error&) {
    return Refusal{Reason::TooLarge};
  }
  if (std::optional<Refusal> refusal = StreamUtf16(r, [&](std::u16string_view chunk) {
        result += chunk;
        return true;
      })) {
    return *refusal;
  }
  return result;
}

std::optional<Refusal> StreamUtf8(const Request& r, const Utf8Sink& sink) {
  if (std::optional<Refusal> refusal = Check(r)) return refusal;
  std::vector<const ValueList::Source*> sources;
  for (const Variable& v : r.variables) sources.push_back(v.kind == Variable::Kind::List ? v.values.source() : nullptr);
  ItemWriter out(sink);
  (void)Generate(r, out);  // the cursors start every held table's walk over
  std::optional<Refusal> refusal = ListRefusal(r, sources);
  // A batch cut short by its list keeps what the sink has not received.
  if (!refusal) out.Flush();
  return refusal;
}

std::optional<Refusal> StreamEach(const Request& r, std::string_view name_template, bool with_text,
                                  const EachSink& each) {
  if (std::optional<Refusal> refusal = Check(r)) return refusal;
  std::vector<const ValueList::Source*> sources;
  for (const Variable& v : r.variables) sources.push_back(v.kind == Variable::Kind::List ? v.values.source() : nullptr);
  const Plan plan(r);
  const internal::Split name_split = internal::SplitTemplate(name_template, internal::NamesOf(r));
  std::vector<Cursor> cursors;
  cursors.reserve(r.variables.size());
  for (const Variable& v : r.variables) cursors.emplace_back(v);
  for (const Cursor& c : cursors) {
    if (c.empty()) return ListRefusal(r, sources);
  }
  std::string text;
  std::string name;
  std::vector<std::string_view> values(cursors.size());
  auto render = [&](const internal::Split& split, std::string& out) {
    out.assign(split.pieces.front());
    for (size_t i = 0; i < split.slots.size(); ++i) {
      out += cursors[split.slots[i]].text();
      out += split.pieces[i + 1];
    }
  };
  do {
    if (with_text) render(plan.split, text);
    render(name_split, name);
    for (size_t v = 0; v < cursors.size(); ++v) values[v] = cursors[v].text();
    if (!each(EachItem{text, name, values})) break;
  } while (Advance(r.combination, cursors, nullptr) != Moved::Nothing);
  return ListRefusal(r, sources);
}

std::optional<Refusal> StreamUtf16(const Request& r, const Utf16Sink& sink) {
  Utf16Chunks chunks(sink);
  return StreamUtf8(r, [&](std::string_view utf8) { return chunks.Put(utf8); });
}

}  // namespace plenwick
