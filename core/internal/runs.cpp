#include "core/internal/runs.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace plenwick::internal {
namespace {

// Stores the `N` units of `text` at `at` and every `stride`-th unit after
// it within the block's `size` units: the digits a carry moved, patched
// across equal-sized items with one store each (a copy call per item, or a
// store per digit, costs several times more).
template <size_t N>
void StoreEveryFixed(char* block, size_t size, size_t at, size_t stride, const char* text) {
  char units[N];
  std::memcpy(units, text, N);
  for (; at + 3 * stride < size; at += 4 * stride) {
    std::memcpy(block + at, units, N);
    std::memcpy(block + at + stride, units, N);
    std::memcpy(block + at + 2 * stride, units, N);
    std::memcpy(block + at + 3 * stride, units, N);
  }
  for (; at < size; at += stride) std::memcpy(block + at, units, N);
}

void StoreEvery(char* block, size_t size, size_t at, size_t stride, const char* text, size_t n) {
  switch (n) {
    case 1: return StoreEveryFixed<1>(block, size, at, stride, text);
    case 2: return StoreEveryFixed<2>(block, size, at, stride, text);
    case 3: return StoreEveryFixed<3>(block, size, at, stride, text);
    case 4: return StoreEveryFixed<4>(block, size, at, stride, text);
    case 5: return StoreEveryFixed<5>(block, size, at, stride, text);
    case 6: return StoreEveryFixed<6>(block, size, at, stride, text);
    case 7: return StoreEveryFixed<7>(block, size, at, stride, text);
    case 8: return StoreEveryFixed<8>(block, size, at, stride, text);
    default:
      for (; at < size; at += stride) std::memcpy(block + at, text, n);
  }
}

// Appends the item with its separator `repeat` times.
void AppendCopies(std::string& block, std::string_view item, uint32_t repeat) {
  for (uint32_t i = 0; i < repeat; ++i) block += item;
}

}  // namespace

bool Runs::Emit(ItemRenderer& item, ItemWriter& out) {
  if (!counting_) return false;
  Counter& r = *inner_.range();
  const int64_t s = r.step();
  const size_t item_size = item.with_separator().size();
  const Tail tail = WidestTail(r, item_size);
  if (tail.unit < kMinRun * s) return false;  // runs too short to pay
  const int64_t v = r.value();
  // The magnitude past the offset, and the way it moves.
  const int64_t m = v < 0 ? -v : v - tail.offset;
  const int direction = v < 0 ? -r.direction() : r.direction();
  if (m < tail.unit) return false;  // no digits above the tail
  const int64_t t0 = m % tail.unit;
  const uint64_t n = static_cast<uint64_t>(direction > 0 ? (tail.unit - 1 - t0) / s : t0 / s) + 1;
  if (n < 2 || n - 1 > inner_.left()) return false;
  if (Block* block = Find(tail.units, t0, direction, item_size)) {
    ReuseBlock(*block, n, item, out);
  } else {
    const size_t head = r.size() - tail.units;
    RenderBlock(Block{tail.units, t0, direction, item_size, std::string(r.data(), head), {}, Recycled(item_size)}, n,
                item, out);
  }
  return true;
}

Runs::Tail Runs::WidestTail(const Counter& r, size_t item_size) const {
  const int64_t s = r.step();
  const int64_t radix = r.radix();
  // A step of s starts its runs at up to s tails, a block each.
  auto fits = [&](int64_t u) {
    const uint64_t block = static_cast<uint64_t>((u + s - 1) / s) * repeat_ * item_size;
    return block <= kMaxBlock && block * static_cast<uint64_t>(std::min(s, u)) <= kMaxBlocksOfALength;
  };
  Tail tail;
  for (int64_t u = radix, o = 1, k = 1; u <= kMaxUnit && fits(u); o += u, u *= radix, ++k) {
    tail.unit = u;
    tail.offset = r.bijective() ? o : 0;
    tail.units = static_cast<size_t>(k);
  }
  return tail;
}

void Runs::RenderBlock(Block fresh, uint64_t n, ItemRenderer& item, ItemWriter& out) {
  Counter& r = *inner_.range();
  fresh.items.reserve(std::max(n * repeat_ * fresh.item_size, kMaxBlock));
  for (uint64_t k = 0; k < n; ++k) {
    if (k != 0) {
      const int changed = inner_.Step();
      assert(changed != kResized);  // one run, one length
      item.Patch(variable_, changed);
    }
    AppendCopies(fresh.items, item.with_separator(), repeat_);
  }
  fresh.tail.assign(r.data() + fresh.head.size(), fresh.tail_units);
  out.Put(fresh.items.data(), fresh.items.size(), Source::Exact);
  if (held_ + fresh.items.size() <= kMaxHeld) {
    held_ += fresh.items.size();
    blocks_.push_back(std::move(fresh));
  }
}

void Runs::ReuseBlock(Block& block, uint64_t n, ItemRenderer& item, ItemWriter& out) {
  Counter& r = *inner_.range();
  const size_t tail = block.tail_units;
  const size_t head = r.size() - tail;
  const char* now = r.data();
  const size_t d =
      static_cast<size_t>(std::mismatch(block.head.begin(), block.head.end(), now).first - block.head.begin());
  if (d < head) {
    for (const size_t end : item.ends(variable_)) {
      StoreEvery(block.items.data(), block.items.size(), end - r.size() + d, block.item_size, now + d, head - d);
    }
    block.head.assign(now, head);
  }
  inner_.Skip(n - 1);
  r.SetTail(r.value() + r.direction() * static_cast<int64_t>(n - 1) * r.step(), block.tail.data(), tail);
  item.Patch(variable_, static_cast<int>(tail));
  out.Put(block.items.data(), block.items.size(), Source::Exact);
}

}  // namespace plenwick::internal
