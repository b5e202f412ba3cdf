#include "core/internal/direct_items.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/internal/line_feeds.h"
#include "core/internal/short_copy.h"
#include "core/numeral.h"

namespace plenwick::internal {
namespace {

void Put(char*& w, const char* text, size_t n) {
  CopyShorter(w, text, n);
  w += n;
}

}  // namespace

// The lone range of the items, when there is one: its last digit is kept
// here while it alone moves, so its text is copied from a buffer that is not
// written item by item, and the counter catches up when another digit moves.
class DirectItems::LoneRange {
 public:
  explicit LoneRange(Counter* counter) : counter_(counter) {
    if (counter_ == nullptr) return;
    move_ = counter_->LastDigitMove();
    Reload();
  }

  bool active() const { return counter_ != nullptr; }

  void Step() {
    if (pending_ < left_) {
      last_digit_ = digits_[++pending_ * move_];
      return;
    }
    if (pending_ != 0) counter_->StepLast(pending_);
    (void)counter_->Step();
    pending_ = 0;
    Reload();
  }

  void Put(char*& w) const {
    internal::Put(w, text_, size_);
    w[-1] = last_digit_;
  }

  // Brings the counter to the last value given.
  void Finish() {
    if (pending_ != 0) counter_->StepLast(pending_);
  }

 private:
  void Reload() {
    left_ = counter_->LastDigitSteps();
    if (left_ != 0) digits_ = counter_->LastDigits();
    text_ = counter_->data();
    size_ = counter_->size();
    last_digit_ = text_[size_ - 1];
  }

  Counter* counter_;
  int left_ = 0;     // steps of the last digit alone from the counter's value
  int pending_ = 0;  // of those, the steps not yet made in the counter's buffer
  const char* digits_ = nullptr;
  int move_ = 0;
  // The text as the counter's buffer holds it, and its last digit now.
  const char* text_ = nullptr;
  size_t size_ = 0;
  char last_digit_ = 0;
};

// A streamed list's lines that are read and checked, walked one by one.
class DirectItems::LineWalk {
 public:
  explicit LineWalk(std::string_view ready)
      : base_(ready.data()), end_(base_ + ready.size()), line_(base_), feeds_(base_, end_), nl_(feeds_.Next(line_)) {}

  bool done() const { return line_ == end_; }
  const char* base() const { return base_; }
  const char* line() const { return line_; }
  // The current line's length, without its line break.
  size_t Length() const {
    size_t length = static_cast<size_t>((nl_ != nullptr ? nl_ : end_) - line_);
    if (nl_ != nullptr && length != 0 && line_[length - 1] == '\r') --length;
    return length;
  }
  // Finds where the line after the current one ends; Move goes there.
  void FindNext() {
    next_ = nl_ != nullptr ? nl_ + 1 : end_;
    next_nl_ = feeds_.Next(next_);
  }
  void Move() {
    line_ = next_;
    nl_ = next_nl_;
  }

 private:
  const char* base_;
  const char* end_;
  const char* line_;
  LineFeeds feeds_;
  const char* nl_;  // the current line's line feed; nullptr: none left
  const char* next_ = nullptr;
  const char* next_nl_ = nullptr;
};

DirectItems::DirectItems(const Plan& plan, std::vector<Cursor>& cursors, uint32_t repeat)
    : cursors_(cursors), repeat_(repeat) {
  for (size_t v = 0; v < cursors.size(); ++v) {
    if (cursors[v].range() != nullptr) {
      ranges_.push_back(v);
      counters_.push_back(cursors[v].range());
    } else if (cursors[v].lines() != nullptr && list_ == kNone && table_ == nullptr) {
      list_ = v;
    } else if (cursors[v].rows() != nullptr && list_ == kNone &&
               (table_ == nullptr ? cursors[v].column() == 0 : cursors[v].rows() == table_)) {
      table_ = cursors[v].rows();  // its columns come one after another, the first first
      columns_.push_back(v);
    } else {
      return;  // another list or table: item by item
    }
  }
  static_assert(kFieldSlack >= kSlack<char>);
  // Runs serve a lone counting range.
  if (list_ == kNone && table_ == nullptr && cursors.size() == 1 && counters_.front()->counts()) return;
  const Split& split = plan.split;
  std::vector<std::string> parts = {plan.separator + std::string(split.pieces.front())};
  for (size_t i = 0; i < split.slots.size(); ++i) parts.emplace_back(split.pieces[i + 1]);
  for (const std::string& part : parts) {
    fixed_ += part.size();
    parts_ += part;
    parts_.append(kSlack<char>, '\0');
  }
  const char* part = parts_.data() + parts.front().size() + kSlack<char>;
  for (size_t i = 0; i < split.slots.size(); ++i) {
    const size_t v = split.slots[i];
    const bool field = cursors[v].rows() != nullptr;
    slots_.push_back({cursors[v].range(), field ? cursors[v].column() : kNone, part, parts[i + 1].size()});
    part += parts[i + 1].size() + kSlack<char>;
    if (field) {
      slot_columns_.push_back(cursors[v].column());
    } else if (v == list_) {
      ++list_slots_;
    } else {
      range_room_ += kNumeralRoom;
    }
  }
  head_size_ = parts.front().size();
  enabled_ = true;
}

bool DirectItems::Emit(ItemWriter& out) {
  if (!enabled_) return false;
  if (table_ != nullptr) return EmitItems<Walk::Rows>(out);
  return list_ == kNone ? EmitItems<Walk::Ranges>(out) : EmitItems<Walk::Lines>(out);
}

inline void DirectItems::WriteItem(ItemWriter& out, size_t room, const char* line, size_t length,
                                   const std::string_view* row, const LoneRange& lone) {
  char* const item = out.Room(room);
  char* w = item;
  Put(w, parts_.data(), head_size_);
  for (const Slot& slot : slots_) {
    if (slot.column != kNone) {
      Put(w, row[slot.column].data(), row[slot.column].size());
    } else if (slot.counter == nullptr) {
      Put(w, line, length);
    } else if (lone.active()) {
      lone.Put(w);
    } else {
      Put(w, slot.counter->data(), slot.counter->size());
    }
    if (slot.part_size != 0) Put(w, slot.part, slot.part_size);
  }
  if (repeat_ > 1) {
    const size_t size = static_cast<size_t>(w - item);
    for (uint32_t copy = 1; copy < repeat_; ++copy) {
      std::memcpy(w, item, size);
      w += size;
    }
  }
  out.Commit(static_cast<size_t>(w - item));
}

template <DirectItems::Walk kWalk>
bool DirectItems::EmitItems(ItemWriter& out) {
  constexpr bool kLines = kWalk == Walk::Lines;
  constexpr bool kRows = kWalk == Walk::Rows;
  ValueList::Reader* const reader = kLines ? cursors_[list_].lines() : nullptr;
  uint64_t left = UINT64_MAX;
  for (const size_t v : ranges_) left = std::min(left, cursors_[v].left());
  std::string_view ready;
  if constexpr (kLines) ready = reader->Ready();
  size_t rows = 0;
  if constexpr (kRows) rows = table_->ParseReady(static_cast<size_t>(std::min<uint64_t>(left, SIZE_MAX)));
  LineWalk lines(ready);
  LoneRange lone(counters_.size() == 1 ? counters_.front() : nullptr);
  const char* last = nullptr;
  size_t last_length = 0;
  uint64_t taken = 0;
  while ((!kLines || !lines.done()) && (!kRows || taken < rows) && taken < left && !out.stopped()) {
    const size_t length = kLines ? lines.Length() : 0;
    if (length > ItemWriter::kMaxRoom) break;  // a long line goes item by item
    const std::string_view* row = nullptr;
    size_t fields = 0;
    if constexpr (kRows) {
      row = table_->ReadyRow(static_cast<size_t>(taken));
      for (const size_t column : slot_columns_) fields += row[column].size();
      if (fields > ItemWriter::kMaxRoom) break;  // a long row goes item by item
    }
    const size_t room = (fixed_ + list_slots_ * length + fields + range_room_) * repeat_;
    if (room > ItemWriter::kMaxRoom) break;
    if (lone.active()) {
      lone.Step();
    } else {
      for (Counter* counter : counters_) (void)counter->Step();
    }
    // The next line is found between a counter's step and the copy of its
    // text, which would otherwise wait for the step's store.
    if constexpr (kLines) lines.FindNext();
    WriteItem(out, room, lines.line(), length, row, lone);
    last = lines.line();
    last_length = length;
    ++taken;
    if constexpr (kLines) lines.Move();
  }
  if (lone.active()) lone.Finish();
  if constexpr (kRows) {
    table_->TakeReady(static_cast<size_t>(taken));
    for (const size_t v : columns_) cursors_[v].Took(taken);
  }
  if (taken == 0) return false;
  for (const size_t v : ranges_) cursors_[v].Skip(taken);
  if constexpr (kLines) {
    reader->Take(taken, static_cast<size_t>(last - lines.base()), last_length,
                 static_cast<size_t>(lines.line() - lines.base()));
    cursors_[list_].Took(taken);
  }
  return true;
}

}  // namespace plenwick::internal
