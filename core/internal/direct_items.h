// The fast path that writes items straight into the writer's buffer, for a
// zip of ranges and at most one streamed list or streamed table, for one
// streamed table's columns alone, or for one variable that runs do not serve
// (a list, Roman or Chinese numerals).
//
// Invariant it relies on: every part of an item (the template's pieces, the
// ranges' texts, a list's line where it lies in the list's buffer, a table's
// field where it lies in the table's buffer) has kSlack bytes after it, so
// each is copied with one short fixed-size move; and a streamed list's lines
// and a table's rows are taken only as far as they are read and checked
// (Reader::Ready, Table::ParseReady), so no refusal can fall inside the
// items written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/internal/chunk_writer.h"
#include "core/internal/counter.h"
#include "core/internal/cursor.h"
#include "core/internal/item_renderer.h"

namespace plenwick::internal {

// Items written in one pass, each from the parts, the ranges' texts and the
// list's line.
class DirectItems {
 public:
  DirectItems(const Plan& plan, std::vector<Cursor>& cursors, uint32_t repeat);

  // Writes the items that follow the current one (while their lines are
  // ready), leaving the cursors at the last one written; false when none was.
  bool Emit(ItemWriter& out);

 private:
  static constexpr size_t kNone = SIZE_MAX;

  struct Slot {
    const Counter* counter;  // nullptr: the line or a field
    size_t column;           // a table's column; kNone: not a field
    const char* part;        // the piece after the slot
    size_t part_size;
  };
  class LoneRange;
  class LineWalk;
  // What moves besides the ranges: nothing, a streamed list or a streamed table.
  enum class Walk { Ranges, Lines, Rows };

  template <Walk kWalk>
  bool EmitItems(ItemWriter& out);
  // Writes one item and its repeats into `room` bytes of the writer: its
  // line, or its row's first field (the others follow `columns` apart).
  void WriteItem(ItemWriter& out, size_t room, const char* line, size_t length, const std::string_view* row,
                 const LoneRange& lone);

  std::vector<Cursor>& cursors_;
  uint32_t repeat_;
  bool enabled_ = false;
  size_t list_ = kNone;
  Table* table_ = nullptr;
  std::vector<size_t> columns_;       // the table's columns' cursors
  std::vector<size_t> slot_columns_;  // the column each field slot fills
  std::vector<size_t> ranges_;
  std::vector<Counter*> counters_;  // the ranges' counters
  std::vector<Slot> slots_;
  std::string parts_;      // the separator and first piece, then the piece after each slot, each with kSlack after it
  size_t head_size_ = 0;   // the separator and first piece
  size_t fixed_ = 0;       // the parts' bytes
  size_t list_slots_ = 0;  // slots the list fills
  size_t range_room_ = 0;  // room for the ranges' slots
};

}  // namespace plenwick::internal
