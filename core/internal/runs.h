// The fast path for the innermost counting range of a product: whole runs of
// items written from blocks rendered once.
//
// Invariant it relies on: over a run, only the last digits of a positional
// or bijective numeral move, the digits above them keep one text, and every
// item of the run has the same length; so a block of a run's items depends
// on the shared digits only through the places they fill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/internal/chunk_writer.h"
#include "core/internal/counter.h"
#include "core/internal/cursor.h"
#include "core/internal/item_renderer.h"

namespace plenwick::internal {

// Runs of items over which only the last digits of the innermost range move.
// The digits above the last `tail` share one value over a run: for a
// positional numeral the magnitude's quotient by unit = radix^tail, for a
// bijective one the quotient of (value - offset), where offset is the value
// of the smallest code of `tail` letters less one. The tail is the widest
// whose run fits a block. A run's block of items depends on the shared
// digits only through the units they take, so a block rendered once is
// reused whenever a run starts at the same tail again (a step of 7 meets 7
// tails), with the shared digits patched. Only the innermost variable of a
// product may move while blocks are kept.
class Runs {
 public:
  Runs(Cursor& inner, size_t variable, uint32_t repeat)
      : inner_(inner),
        variable_(variable),
        repeat_(repeat),
        counting_(inner.range() != nullptr && inner.range()->counts()) {}

  // Writes the current item and the rest of its run, leaving the item at the
  // run's last value; false when the current item starts no whole run.
  bool Emit(ItemRenderer& item, ItemWriter& out);

  void Clear() {
    blocks_.clear();
    held_ = 0;
  }

 private:
  // Blocks that stay in the cache while patched, and held within a bound
  // (64 KiB let hexadecimal runs take three digits, 4,096 values, where
  // 32 KiB held them to two; 256 KiB quarters the hand-overs of long binary
  // items, each a system call for the command line), the blocks a step
  // needs for one length of value within kMaxBlocksOfALength (each is
  // rendered item by item once); a run shorter than kMinRun items is
  // written item by item.
  static constexpr int64_t kMinRun = 8;
  static constexpr int64_t kMaxUnit = int64_t{1} << 21;
  static constexpr size_t kMaxBlock = size_t{256} * 1024;
  static constexpr size_t kMaxBlocksOfALength = size_t{512} * 1024;
  static constexpr size_t kMaxHeld = size_t{8} * 1024 * 1024;

  struct Block {
    size_t tail_units;
    int64_t first_tail;
    int direction;
    size_t item_size;
    std::string head;  // the value's units above the tail, as last written into `items`
    std::string tail;  // the run's last value's tail
    std::string items;
  };

  // The storage of a block of items of another size, emptied: a range's
  // values change length for good, so such a block is seldom met again, and
  // its pages are already mapped.
  std::string Recycled(size_t item_size) {
    std::string storage;
    for (auto b = blocks_.begin(); b != blocks_.end(); ++b) {
      if (b->item_size != item_size) {
        storage = std::move(b->items);
        held_ -= storage.size();
        blocks_.erase(b);
        break;
      }
    }
    storage.clear();
    return storage;
  }

  Block* Find(size_t tail_units, int64_t first_tail, int direction, size_t item_size) {
    for (Block& b : blocks_) {
      if (b.tail_units == tail_units && b.first_tail == first_tail && b.direction == direction &&
          b.item_size == item_size) {
        return &b;
      }
    }
    return nullptr;
  }

  // The widest tail of the counter's digits whose run fits a block, for
  // items of `item_size` bytes: radix^units values, and the offset of a
  // bijective numeral's run; unit 0 when none fits.
  struct Tail {
    int64_t unit = 0;
    int64_t offset = 0;
    size_t units = 0;
  };
  Tail WidestTail(const Counter& r, size_t item_size) const;

  // Writes a run of `n` items rendered one by one into `fresh`, and keeps the
  // block while the bound on held blocks allows.
  void RenderBlock(Block fresh, uint64_t n, ItemRenderer& item, ItemWriter& out);

  // Writes a run of `n` items from a held block, its shared digits patched
  // to the counter's.
  void ReuseBlock(Block& block, uint64_t n, ItemRenderer& item, ItemWriter& out);

  Cursor& inner_;
  size_t variable_;
  uint32_t repeat_;
  bool counting_;
  std::vector<Block> blocks_;
  size_t held_ = 0;  // bytes of the blocks held
};

}  // namespace plenwick::internal
