/*
 * Renders one item, with its separator, into a buffer and records where each variable's slots end
 * for later patching. It also bounds an item's size to decide whether items must instead go to the
 * writer piece by piece, straight from the template's pieces and the cursors' texts.
 */
#include "core/internal/item_renderer.h"

namespace plenwick::internal {

void ItemRenderer::Render() {
  const std::vector<std::string_view>& pieces = plan_.split.pieces;
  size_t size = plan_.separator.size();
  for (const std::string_view piece : pieces) size += piece.size();
  for (const size_t v : plan_.split.slots) size += cursors_[v].text().size();
  // The buffer only grows, with kSlack bytes kept after the item for short fixed-size copies.
  if (item_.size() < size + kSlack<char>) item_.resize(size + kSlack<char>);
  char* const out = item_.data();
  size_t at = 0;
  auto put = [&](std::string_view text) {
    std::memcpy(out + at, text.data(), text.size());
    at += text.size();
  };
  // Every slot end is recorded again below, so old ones must go.
  for (std::vector<size_t>& ends : ends_) ends.clear();
  put(plan_.separator);
  put(pieces.front());
  for (size_t i = 0; i < plan_.split.slots.size(); ++i) {
    const size_t v = plan_.split.slots[i];
    // Left at the last slot's start, which Resize rewrites from.
    last_start_ = at;
    put(cursors_[v].text());
    ends_[v].push_back(at);
    put(pieces[i + 1]);
  }
  size_ = at;
}

bool LargeItems(const Plan& plan, const std::vector<Cursor>& cursors) {
  uint64_t size = plan.separator.size();
  for (const std::string_view piece : plan.split.pieces) size += piece.size();
  for (const size_t v : plan.split.slots) {
    // A list's values are short or long alike; a range's at most 64 bytes.
    size += cursors[v].text().size() > 64 ? cursors[v].text().size() : 64;
  }
  return size > kLargeItem;
}

void PutPieceByPiece(const Plan& plan, const std::vector<Cursor>& cursors, ItemWriter& out, bool separator) {
  if (separator) out.Put(plan.separator.data(), plan.separator.size(), Source::Exact);
  const std::vector<std::string_view>& pieces = plan.split.pieces;
  out.Put(pieces[0].data(), pieces[0].size(), Source::Exact);
  // Stops early once the writer has stopped.
  for (size_t i = 0; i < plan.split.slots.size() && !out.stopped(); ++i) {
    const std::string_view value = cursors[plan.split.slots[i]].text();
    out.Put(value.data(), value.size(), Source::Exact);
    out.Put(pieces[i + 1].data(), pieces[i + 1].size(), Source::Exact);
  }
}

}  // namespace plenwick::internal
