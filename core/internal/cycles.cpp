/*
 * Writes whole cycles of a product's inner variables from one rendered block. Build steps the
 * cursors through every item of the cycle, appending each item `repeat_` times to block_ and
 * recording where each outer variable's slots end. Later cycles reuse the block through Patch,
 * which rewrites only the outer slots whose text changed but kept its length. Emit needs every
 * inner cursor at index 0. It leaves the cursors at the cycle's last item (kept in last_) and
 * brings item_ up to date.
 */
#include "core/internal/cycles.h"

#include <algorithm>

#include "core/internal/odometer.h"

namespace plenwick::internal {

bool Cycles::Emit(ItemWriter& out) {
  // first_ equals the count when FirstInner found no inner range that fits.
  if (first_ == cursors_.size()) return false;
  for (size_t v = first_; v < cursors_.size(); ++v) {
    if (cursors_[v].index() != 0) return false;
  }
  // Patch works only on a held block; when an outer text changed length, Build renders the cycle
  // again.
  if (!(valid_ && Patch()) && !Build()) return false;
  out.Put(block_.data(), block_.size(), Source::Exact);
  bool same_sizes = true;
  for (size_t k = 0; k < last_.size(); ++k) {
    Cursor& c = cursors_[first_ + k];
    same_sizes = same_sizes && c.text().size() == last_[k].text().size();
    // The cursors jump to the cycle's last item, but item_ still holds the first one.
    c = last_[k];
  }
  // A length change moves the slots, so the item is rendered whole; otherwise each inner slot is
  // overwritten with its full text.
  if (!same_sizes) {
    item_.Render();
    return true;
  }
  for (size_t v = first_; v < cursors_.size(); ++v) item_.Patch(v, static_cast<int>(cursors_[v].text().size()));
  return true;
}

size_t Cycles::FirstInner(std::vector<Cursor>& cursors, const ItemRenderer& item, uint32_t repeat) {
  size_t first = cursors.size();
  // Stopping at 1 keeps at least one outer variable; first moves out while the widened cycle's
  // bound stays within kMaxBlock.
  while (first > 1 && cursors[first - 1].range() != nullptr &&
         CycleBound(cursors, item, first - 1, repeat) <= kMaxBlock) {
    --first;
  }
  return first;
}

bool Cycles::Build() {
  uint64_t items = 1;
  for (size_t v = first_; v < cursors_.size(); ++v) items *= cursors_[v].count();
  // A one-item cycle saves nothing.
  if (items < 2 || CycleBound(cursors_, item_, first_, repeat_) > kMaxBlock) return false;
  block_.clear();
  for (auto& ends : ends_) ends.clear();
  do {
    for (uint32_t copy = 0; copy < repeat_; ++copy) {
      const size_t base = block_.size();
      block_ += item_.with_separator();
      for (size_t v = 0; v < first_; ++v) {
        // Slot ends are shifted by this copy's offset in the block.
        for (const size_t end : item_.ends(v)) ends_[v].push_back(base + end);
      }
    }
  } while (Advance(Combination::Product, cursors_, &item_, first_) != Moved::Nothing);
  for (size_t v = 0; v < first_; ++v) texts_[v].assign(cursors_[v].text());
  last_.assign(cursors_.begin() + static_cast<ptrdiff_t>(first_), cursors_.end());
  valid_ = true;
  return true;
}

bool Cycles::Patch() {
  for (size_t v = 0; v < first_; ++v) {
    const std::string_view now = cursors_[v].text();
    std::string& held = texts_[v];
    if (now.size() != held.size()) return false;
    // d is the first differing byte. For held "19" and now "20", d is 0, so both bytes are written
    // at end-2 and end-1 of each slot.
    const size_t d = static_cast<size_t>(std::mismatch(held.begin(), held.end(), now.begin()).first - held.begin());
    if (d == held.size()) continue;
    char* const block = block_.data();
    const std::vector<size_t>& ends = ends_[v];
    for (size_t u = d; u < now.size(); ++u) {
      const size_t back = now.size() - u;
      const char c = now[u];
      for (const size_t end : ends) block[end - back] = c;
    }
    held.assign(now);
  }
  return true;
}

}  // namespace plenwick::internal
