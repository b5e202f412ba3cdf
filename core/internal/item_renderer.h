// One item, preceded by the separator, rendered whole: a variable's step
// patches only the units that changed in each of its slots, and the item is
// rendered again only when a value's length changed.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/internal/chunk_writer.h"
#include "core/internal/cursor.h"
#include "core/internal/split.h"
#include "core/request.h"
#include "core/utf.h"

namespace plenwick::internal {

// The texts the loop needs, in UTF-8 (lists already are).
class Plan {
 public:
  explicit Plan(const Request& r)
      : bytes_(r), split(SplitTemplate(bytes_.view(), NamesOf(r))), separator(Utf8FromUtf16(r.separator)) {}
  Plan(const Plan&) = delete;
  Plan& operator=(const Plan&) = delete;

 private:
  TemplateBytes bytes_;

 public:
  Split split;
  std::string separator;
};

class ItemRenderer {
 public:
  ItemRenderer(const Plan& plan, std::vector<Cursor>& cursors) : plan_(plan), cursors_(cursors), ends_(cursors.size()) {
    Render();
  }

  // Renders the item whole from the cursors' texts.
  void Render();

  // Copies the last `changed` units of variable v's value into its slots.
  void Patch(size_t v, int changed) {
    const std::string_view value = cursors_[v].text();
    const size_t k = static_cast<size_t>(changed);
    const char* tail = value.data() + value.size() - k;
    if (k == 1) {
      for (const size_t end : ends_[v]) item_[end - 1] = *tail;
    } else {
      for (const size_t end : ends_[v]) std::memcpy(item_.data() + end - k, tail, k);
    }
  }

  // After variable v's value changed length but kept its first `kept` units:
  // when its one slot is the item's last, writes the item again from the
  // first changed unit on; false (nothing done) otherwise.
  bool Resize(size_t v, size_t kept) {
    const std::vector<size_t>& slots = plan_.split.slots;
    if (ends_[v].size() != 1 || slots.back() != v) return false;
    const std::string_view value = cursors_[v].text();
    const std::string_view last = plan_.split.pieces.back();
    const size_t end = last_start_ + value.size();
    if (item_.size() < end + last.size() + kSlack<char>) item_.resize(end + last.size() + kSlack<char>);
    std::memcpy(item_.data() + last_start_ + kept, value.data() + kept, value.size() - kept);
    std::memcpy(item_.data() + end, last.data(), last.size());
    ends_[v].front() = end;
    size_ = end + last.size();
    return true;
  }

  // Where each slot of variable v ends, counted from the separator's start.
  const std::vector<size_t>& ends(size_t v) const { return ends_[v]; }

  // The separator followed by the item; kSlack units follow it.
  std::string_view with_separator() const { return std::string_view(item_.data(), size_); }
  std::string_view item() const { return with_separator().substr(plan_.separator.size()); }

 private:
  const Plan& plan_;
  std::vector<Cursor>& cursors_;
  std::vector<std::vector<size_t>> ends_;  // per variable: where each of its slots ends
  std::vector<char> item_;
  size_t size_ = 0;
  size_t last_start_ = 0;  // where the last slot's value starts
};

// Items above this many bytes are not rendered whole: they go to the writer
// piece by piece.
constexpr size_t kLargeItem = size_t{64} * 1024;

// Whether the items may pass kLargeItem bytes.
bool LargeItems(const Plan& plan, const std::vector<Cursor>& cursors);

// Writes the item (after the separator when `separator`) piece by piece:
// the template's pieces and the values, none copied first.
void PutPieceByPiece(const Plan& plan, const std::vector<Cursor>& cursors, ItemWriter& out, bool separator);

}  // namespace plenwick::internal
