// The fast path for products: whole cycles of the inner ranges written from
// one block.
//
// Invariant it relies on: in a product, the ranges after the last outer
// variable start over whenever an outer variable moves, so the cycle of
// items that follows differs from the last one only in the outer variables'
// slots, which sit at the same places while the outer texts keep their
// lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/internal/chunk_writer.h"
#include "core/internal/cursor.h"
#include "core/internal/item_renderer.h"

namespace plenwick::internal {

// Whole cycles of the inner ranges of a product: the ranges after the last
// outer variable (the innermost, and the ranges around it while their
// product stays short) start over whenever an outer variable moves, and the
// cycle of items that follows differs from the last one only in the outer
// variables' slots. A cycle is rendered once and written again with those
// slots patched where their text changed; it is rendered afresh when an
// outer text changes length.
class Cycles {
 public:
  Cycles(std::vector<Cursor>& cursors, ItemRenderer& item, uint32_t repeat)
      : cursors_(cursors),
        item_(item),
        repeat_(repeat),
        first_(FirstInner(cursors, item, repeat)),
        texts_(first_),
        ends_(first_) {}

  // At the start of a cycle: writes the whole cycle and leaves the item at its
  // last value; false when there is no cycle to write this way.
  bool Emit(ItemWriter& out);

 private:
  static constexpr size_t kMaxBlock = size_t{32} * 1024;
  static constexpr size_t kLongestValue = 64;  // of a range's value, sign and padding included

  // A bound on the bytes of one cycle of the variables from `first` on.
  static uint64_t CycleBound(const std::vector<Cursor>& cursors, const ItemRenderer& item, size_t first,
                             uint32_t repeat) {
    uint64_t items = repeat;
    uint64_t item_bound = item.with_separator().size();
    for (size_t v = first; v < cursors.size(); ++v) {
      items *= cursors[v].count();
      item_bound += kLongestValue * item.ends(v).size();
    }
    return items * item_bound;
  }

  // The first variable of the cycle: the innermost range, and the ranges
  // outside it while the cycle stays within kMaxBlock. cursors.size() when
  // the innermost is no range or too long.
  static size_t FirstInner(std::vector<Cursor>& cursors, const ItemRenderer& item, uint32_t repeat);

  // Renders the cycle that starts at the current item into block_, leaving
  // the cursors at its last item; false when it is too short or too long.
  bool Build();

  // Brings the held cycle up to the outer variables' texts; false when one
  // changed length.
  bool Patch();

  std::vector<Cursor>& cursors_;
  ItemRenderer& item_;
  uint32_t repeat_;
  size_t first_;                           // the cycle's first variable
  std::vector<std::string> texts_;         // per outer variable: its text in block_
  std::vector<std::vector<size_t>> ends_;  // per outer variable: where its slots end in block_
  std::string block_;
  std::vector<Cursor> last_;  // the cycle's variables at its last item
  bool valid_ = false;
};

}  // namespace plenwick::internal
