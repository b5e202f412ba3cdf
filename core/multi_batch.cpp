// Layers, bottom up:
//   - Split: the template (as UTF-8) cut once into literal pieces and slots,
//     each slot naming the variable that fills it.
//   - RangeCounter: a range's current value as text, right-aligned in a fixed
//     buffer and moved by adding or subtracting the step's digits in place,
//     so a value is formatted from scratch only when a run crosses zero or a
//     letter code changes length. Invariant: for numbers every unit left of
//     the magnitude holds '0' (the sign is written over one of them and taken
//     back before the next step), so a padded value is a wider view of the
//     same buffer.
//   - Cursor: a range or a list, with the number of values left.
//   - ItemRenderer: one item, preceded by the separator, rendered whole; a
//     variable's step patches only the units that changed in each of its
//     slots, and the item is rendered again only when a value's length changed.
//   - ChunkWriter (stream_parts.h, shared with batch.cpp): collects items and
//     hands the sink chunks of up to 64 KiB cut at character boundaries.
//   - Runs: in a product, whole runs of the innermost number range written
//     from blocks rendered once and patched where the shared digits moved.
//   - Advance and the loop in StreamMultiBatchUtf8: the odometer (product)
//     or the lockstep (zip) over the cursors.
#include "core/multi_batch.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

#include "core/stream_parts.h"
#include "core/utf.h"

namespace plenwick {

namespace {

Variable Range(Variable::Kind kind, std::u16string name, int32_t first, int32_t last, uint32_t step) {
  Variable v;
  v.name = std::move(name);
  v.kind = kind;
  v.first = first;
  v.last = last;
  v.step = step;
  return v;
}

}  // namespace

Variable Variable::Numbers(std::u16string name, int32_t first, int32_t last, uint32_t step, int32_t width) {
  Variable v = Range(Kind::Numbers, std::move(name), first, last, step);
  v.width = width;
  return v;
}

Variable Variable::Letters(std::u16string name, int32_t first, int32_t last, uint32_t step, LetterCase letter_case) {
  Variable v = Range(Kind::Letters, std::move(name), first, last, step);
  v.letterCase = letter_case;
  return v;
}

void ValueList::Add(std::u16string_view value) {
  assert(lines_.data() == nullptr);
  bytes_ += Utf8FromUtf16(value);
  ends_.push_back(bytes_.size());
  ++count_;
}

bool ValueList::AddUtf8(std::string_view value) {
  assert(lines_.data() == nullptr);
  if (!IsUtf8(value)) return false;
  bytes_ += value;
  ends_.push_back(bytes_.size());
  ++count_;
  return true;
}

ValueList::FromLinesOutcome ValueList::FromLines(std::string_view text) {
  FromLinesOutcome outcome;
  if (!IsUtf8(text)) {
    // A line break is never part of a character, so a line is at fault.
    Reader reader(outcome.list);
    outcome.list.lines_ = text;
    for (outcome.badLine = 1; IsUtf8(reader.Next()); ++outcome.badLine) {
    }
    outcome.list = ValueList();
    return outcome;
  }
  outcome.list.lines_ = text;
  outcome.list.count_ =
      static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + (text.empty() || text.back() == '\n' ? 0 : 1);
  return outcome;
}

std::string_view ValueList::Reader::Next() {
  const size_t from = at_;
  if (list_->lines_.data() == nullptr) {
    assert(index_ < list_->ends_.size());
    at_ = list_->ends_[index_++];
    return std::string_view(list_->bytes_).substr(from, at_ - from);
  }
  const std::string_view text = list_->lines_;
  assert(from < text.size());
  const void* hit = std::memchr(text.data() + from, '\n', text.size() - from);
  if (hit == nullptr) {
    at_ = text.size();
    return text.substr(from);
  }
  const size_t end = static_cast<size_t>(static_cast<const char*>(hit) - text.data());
  at_ = end + 1;
  const size_t length = end - from - (end > from && text[end - 1] == '\r' ? 1 : 0);
  return text.substr(from, length);
}

Variable Variable::List(std::u16string name, ValueList values) {
  Variable v;
  v.name = std::move(name);
  v.kind = Kind::List;
  v.values = std::move(values);
  return v;
}

namespace {

using ChunkWriter = detail::ChunkWriter<char, Utf8Sink>;
using detail::kSlack;
using detail::Source;
using Reason = MultiRefusal::Reason;

// The template cut at the chosen occurrences: slots[i] sits between pieces[i]
// and pieces[i + 1].
struct Split {
  std::vector<std::string> pieces;
  std::vector<size_t> slots;  // variable index per slot
};

Split SplitTemplate(std::string_view text, const std::vector<std::string>& names) {
  struct Match {
    size_t at;
    size_t length;
    size_t variable;
  };
  std::vector<Match> matches;
  for (size_t v = 0; v < names.size(); ++v) {
    // Every occurrence: one that overlaps another name's may still be taken.
    const auto add = [&](size_t at) { matches.push_back({at, names[v].size(), v}); };
    detail::ForEachMatch(text, std::string_view(names[v]), add, detail::Overlaps::Include);
  }
  std::sort(matches.begin(), matches.end(),
            [](const Match& a, const Match& b) { return a.at != b.at ? a.at < b.at : a.length > b.length; });
  Split split;
  size_t from = 0;
  for (const Match& m : matches) {
    if (m.at < from) continue;  // inside a match taken, or a shorter name at its place
    split.pieces.emplace_back(text.substr(from, m.at - from));
    split.slots.push_back(m.variable);
    from = m.at + m.length;
  }
  split.pieces.emplace_back(text.substr(from));
  return split;
}

constexpr int kResized = -1;

// A range's value as text, stepped in place.
class RangeCounter {
 public:
  explicit RangeCounter(const Variable& v)
      : letters_(v.kind == Variable::Kind::Letters),
        zero_(letters_ ? (v.letterCase == LetterCase::Small ? 'a' : 'A') : '0'),
        width_(letters_ ? 0 : std::clamp(v.width, 0, 50)),
        direction_(v.first <= v.last ? 1 : -1),
        step_(v.step) {
    const int radix = letters_ ? 26 : 10;
    for (uint32_t s = v.step; s != 0; s /= static_cast<uint32_t>(radix)) {
      step_digits_[step_length_++] = static_cast<int8_t>(s % static_cast<uint32_t>(radix));
    }
    Set(v.first);
  }

  const char* data() const { return buf_ + kCap - size(); }
  bool letters() const { return letters_; }
  int64_t value() const { return value_; }
  int direction() const { return direction_; }
  uint32_t step() const { return step_; }

  // Moves to `value`, which differs from the current one only in the last
  // `units` digits, given as text.
  void SetTail(int64_t value, const char* tail, size_t units) {
    std::memcpy(buf_ + kCap - units, tail, units);
    value_ = value;
  }
  size_t size() const {
    if (letters_) return static_cast<size_t>(length_);
    return static_cast<size_t>(std::max(length_, width_ - (negative_ ? 1 : 0)) + (negative_ ? 1 : 0));
  }

  // Moves to the next value; returns how many trailing units of the view
  // changed, or kResized when the view's length changed.
  int Step() {
    const size_t before = size();
    const int64_t next = value_ + direction_ * int64_t{step_};
    int top;
    if (letters_) {
      top = direction_ > 0 ? Add() : Subtract();
      if (top < 0) {  // the code changes length
        Set(next);
        return kResized;
      }
    } else if (value_ >= 0 && next >= 0) {
      top = direction_ > 0 ? Add() : Subtract();
    } else if (value_ < 0 && next < 0) {
      buf_[SignAt()] = '0';
      top = direction_ > 0 ? Subtract() : Add();
    } else {  // the sign comes or goes
      Set(next);
      return size() == before ? static_cast<int>(before) : kResized;
    }
    value_ = next;
    if (negative_) buf_[SignAt()] = '-';
    if (size() != before) return kResized;
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(kCap - top), before));
  }

 private:
  static constexpr int kCap = 64;  // > width 50 + sign, > 10 digits + sign

  int SignAt() const { return kCap - static_cast<int>(size()); }

  void Set(int64_t value) {
    value_ = value;
    negative_ = !letters_ && value < 0;
    std::memset(buf_, letters_ ? zero_ : '0', kCap);
    const std::u16string text =
        TextFromValue(static_cast<int32_t>(value), letters_ ? ValueKind::Letters : ValueKind::Digits);
    const size_t skip = negative_ ? 1 : 0;
    length_ = static_cast<int>(text.size() - skip);
    for (int i = 0; i < length_; ++i) {
      const char16_t c = text[skip + static_cast<size_t>(i)];
      buf_[kCap - length_ + i] = static_cast<char>(letters_ ? zero_ + (c - u'A') : c);
    }
    if (negative_) buf_[SignAt()] = '-';
  }

  // Adds the step to the magnitude digit by digit; returns the leftmost index
  // written, or -1 when a letter code would need another letter.
  int Add() {
    const int radix = letters_ ? 26 : 10;
    int i = kCap - 1;
    int carry = 0;
    for (int j = 0; j < step_length_ || carry != 0; ++j, --i) {
      if (letters_ && i < kCap - length_) return -1;
      int d = buf_[i] - zero_ + (j < step_length_ ? step_digits_[j] : 0) + carry;
      carry = d >= radix ? 1 : 0;
      d -= carry * radix;
      buf_[i] = static_cast<char>(zero_ + d);
    }
    length_ = std::max(length_, kCap - (i + 1));
    return i + 1;
  }

  // Subtracts the step from the magnitude; returns the leftmost index written,
  // or -1 when a letter code would lose a letter. A decimal magnitude is never
  // below the step here.
  int Subtract() {
    const int radix = letters_ ? 26 : 10;
    [[maybe_unused]] const int old_length = length_;
    int i = kCap - 1;
    int borrow = 0;
    for (int j = 0; j < step_length_ || borrow != 0; ++j, --i) {
      if (letters_ && i < kCap - length_) return -1;
      int d = buf_[i] - zero_ - (j < step_length_ ? step_digits_[j] : 0) - borrow;
      borrow = d < 0 ? 1 : 0;
      d += borrow * radix;
      buf_[i] = static_cast<char>(zero_ + d);
    }
    if (!letters_) {
      while (length_ > 1 && buf_[kCap - length_] == '0') --length_;
    }
    assert(letters_ || i + 1 >= kCap - old_length);  // no borrow past the magnitude
    return i + 1;
  }

  bool letters_;
  char zero_;  // the digit 0: '0', or 'A' / 'a' for letter codes within one length
  int width_;
  int direction_;
  uint32_t step_;
  int8_t step_digits_[16] = {};  // least significant first
  int step_length_ = 0;
  int64_t value_ = 0;
  bool negative_ = false;
  int length_ = 0;  // of the magnitude
  char buf_[kCap];
};

// One variable's walk over its values.
class Cursor {
 public:
  explicit Cursor(const Variable& v)
      : is_list_(v.kind == Variable::Kind::List),
        count_(ValueCount(v)),
        start_(is_list_ ? Variable::Numbers(u"", 0, 0) : v),
        counter_(start_),
        list_(&v.values),
        reader_(v.values) {
    if (is_list_ && count_ != 0) value_ = reader_.Next();
  }

  bool HasNext() const { return index_ + 1 < count_; }
  uint64_t index() const { return index_; }
  uint64_t count() const { return count_; }
  uint64_t left() const { return count_ - 1 - index_; }
  // The range's counter; nullptr for a list.
  RangeCounter* range() { return is_list_ ? nullptr : &counter_; }
  void Skip(uint64_t n) { index_ += n; }

  std::string_view text() const {
    if (!is_list_) return std::string_view(counter_.data(), counter_.size());
    return value_;
  }

  // Both return how many trailing units changed, or kResized.
  int Step() {
    ++index_;
    if (!is_list_) return counter_.Step();
    return Moved(reader_.Next());
  }
  int Reset() {
    index_ = 0;
    if (!is_list_) {
      const size_t before = counter_.size();
      counter_ = start_;
      return counter_.size() == before ? static_cast<int>(before) : kResized;
    }
    reader_ = ValueList::Reader(*list_);
    return Moved(reader_.Next());
  }

 private:
  int Moved(std::string_view value) {
    const bool same = value.size() == value_.size();
    value_ = value;
    return same ? static_cast<int>(std::min<size_t>(value.size(), std::numeric_limits<int>::max())) : kResized;
  }

  bool is_list_;
  uint64_t count_;
  RangeCounter start_;
  RangeCounter counter_;
  const ValueList* list_;
  ValueList::Reader reader_;
  std::string_view value_;  // a list's current value
  uint64_t index_ = 0;
};

// The texts the loop needs, in UTF-8 (lists already are).
struct Plan {
  Split split;
  std::string separator;
};

// The template as UTF-8: the request's own bytes, or `held` made from
// templateText.
std::string_view TemplateUtf8(const MultiRequest& r, std::string& held) {
  if (!r.templateUtf8.empty()) return r.templateUtf8;
  held = Utf8FromUtf16(r.templateText);
  return held;
}

Split SplitRequest(const MultiRequest& r) {
  std::vector<std::string> names;
  for (const Variable& v : r.variables) names.push_back(Utf8FromUtf16(v.name));
  std::string held;
  return SplitTemplate(TemplateUtf8(r, held), names);
}

Plan MakePlan(const MultiRequest& r) {
  Plan plan;
  plan.split = SplitRequest(r);
  plan.separator = Utf8FromUtf16(r.separator);
  return plan;
}

class ItemRenderer {
 public:
  ItemRenderer(const Plan& plan, std::vector<Cursor>& cursors) : plan_(plan), cursors_(cursors), ends_(cursors.size()) {
    Render();
  }

  void Render() {
    item_.assign(plan_.separator.begin(), plan_.separator.end());
    for (std::vector<size_t>& ends : ends_) ends.clear();
    const std::vector<std::string>& pieces = plan_.split.pieces;
    item_.insert(item_.end(), pieces.front().begin(), pieces.front().end());
    for (size_t i = 0; i < plan_.split.slots.size(); ++i) {
      const size_t v = plan_.split.slots[i];
      const std::string_view value = cursors_[v].text();
      item_.insert(item_.end(), value.begin(), value.end());
      ends_[v].push_back(item_.size());
      item_.insert(item_.end(), pieces[i + 1].begin(), pieces[i + 1].end());
    }
    size_ = item_.size();
    item_.resize(size_ + kSlack<char>);
  }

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
};

// Stores `c` at `at` and every `stride`-th unit after it within the block's
// `size` units: a moved digit patched across equal-sized items with one byte
// store each (a copy call per item costs several times more).
void StoreEvery(char* block, size_t size, size_t at, size_t stride, char c) {
  for (; at + 3 * stride < size; at += 4 * stride) {
    block[at] = c;
    block[at + stride] = c;
    block[at + 2 * stride] = c;
    block[at + 3 * stride] = c;
  }
  for (; at < size; at += stride) block[at] = c;
}

// Runs of items over which only the last decimal digits of the innermost
// range move: every value from one of them up to the next multiple of
// `unit_` (or down to the last one) shares the digits above. A run's block of
// items depends on those digits only through the units they take, so a block
// rendered once is reused whenever a run starts at the same tail again
// (a step of 7 meets 7 tails), with the shared digits patched. Only the
// innermost variable of a product may move while blocks are kept.
class Runs {
 public:
  explicit Runs(Cursor& inner, size_t variable) : inner_(inner), variable_(variable) {
    RangeCounter* range = inner.range();
    if (range == nullptr || range->letters()) return;
    // At least kMinRun items per run.
    int64_t unit = 10;
    size_t digits = 1;
    while (unit < int64_t{kMinRun} * range->step() && digits < 6) {
      unit *= 10;
      ++digits;
    }
    if (unit < int64_t{kMinRun} * range->step()) return;
    unit_ = unit;
    tail_ = digits;
  }

  // Writes the current item and the rest of its run, leaving the item at the
  // run's last value; false when the current item starts no whole run.
  bool Emit(ItemRenderer& item, ChunkWriter& out) {
    if (unit_ == 0) return false;
    RangeCounter& r = *inner_.range();
    const int64_t v = r.value();
    if (v < unit_) return false;  // shorter values, or signs
    const int64_t t0 = v % unit_;
    const int64_t s = r.step();
    const uint64_t n = static_cast<uint64_t>(r.direction() > 0 ? (unit_ - 1 - t0) / s : t0 / s) + 1;
    const size_t item_size = item.with_separator().size();
    if (n < 2 || n - 1 > inner_.left() || n * item_size > kMaxBlock) return false;
    const size_t head = r.size() - tail_;
    Block* block = Find(t0, item_size);
    if (block == nullptr) {
      Block fresh{t0, item_size, std::string(r.data(), head), {}, {}};
      fresh.items.reserve(n * item_size);
      for (uint64_t k = 0; k < n; ++k) {
        if (k != 0) {
          const int changed = inner_.Step();
          assert(changed != kResized);  // one run, one length
          item.Patch(variable_, changed);
        }
        fresh.items += item.with_separator();
      }
      fresh.tail.assign(r.data() + head, tail_);
      out.Put(fresh.items.data(), fresh.items.size(), Source::Exact);
      if (held_ + fresh.items.size() <= kMaxHeld) {
        held_ += fresh.items.size();
        blocks_.push_back(std::move(fresh));
      }
      return true;
    }
    const char* now = r.data();
    const size_t d =
        static_cast<size_t>(std::mismatch(block->head.begin(), block->head.end(), now).first - block->head.begin());
    if (d < head) {
      for (const size_t end : item.ends(variable_)) {
        for (size_t u = d; u < head; ++u) {
          StoreEvery(block->items.data(), block->items.size(), end - r.size() + u, item_size, now[u]);
        }
      }
      block->head.assign(now, head);
    }
    inner_.Skip(n - 1);
    r.SetTail(v + r.direction() * static_cast<int64_t>(n - 1) * s, block->tail.data(), tail_);
    item.Patch(variable_, static_cast<int>(tail_));
    out.Put(block->items.data(), block->items.size(), Source::Exact);
    return true;
  }

  void Clear() {
    blocks_.clear();
    held_ = 0;
  }

 private:
  // Blocks that stay in the cache while patched (larger ones measured
  // slower), and held within a bound.
  static constexpr int64_t kMinRun = 256;
  static constexpr size_t kMaxBlock = size_t{32} * 1024;
  static constexpr size_t kMaxHeld = size_t{2} * 1024 * 1024;

  struct Block {
    int64_t first_tail;
    size_t item_size;
    std::string head;  // the value's units above the tail, as last written into `items`
    std::string tail;  // the run's last value's tail
    std::string items;
  };

  Block* Find(int64_t first_tail, size_t item_size) {
    for (Block& b : blocks_) {
      if (b.first_tail == first_tail && b.item_size == item_size) return &b;
    }
    return nullptr;
  }

  Cursor& inner_;
  size_t variable_;
  int64_t unit_ = 0;  // 10^tail_; 0: no runs
  size_t tail_ = 0;
  std::vector<Block> blocks_;
  size_t held_ = 0;  // bytes of the blocks held
};

enum class Moved { Nothing, Innermost, More };

// Moves to the next combination; Nothing after the last. In a product,
// only the variables from `first` on move: Nothing once they all ran out.
Moved Advance(Combination combination, std::vector<Cursor>& cursors, ItemRenderer& item, size_t first = 0) {
  bool resized = false;
  auto apply = [&](size_t v, int changed) {
    if (changed == kResized) {
      resized = true;
    } else if (!resized && changed != 0) {
      item.Patch(v, changed);
    }
  };
  if (combination == Combination::Zip) {
    for (const Cursor& c : cursors) {
      if (!c.HasNext()) return Moved::Nothing;
    }
    for (size_t v = 0; v < cursors.size(); ++v) apply(v, cursors[v].Step());
    if (resized) item.Render();
    return Moved::More;
  }
  size_t v = cursors.size();
  for (;;) {
    if (v == first) return Moved::Nothing;
    --v;
    if (cursors[v].HasNext()) break;
  }
  // Inner variables that ran out start over.
  for (size_t inner = v + 1; inner < cursors.size(); ++inner) apply(inner, cursors[inner].Reset());
  apply(v, cursors[v].Step());
  if (resized) item.Render();
  return v + 1 == cursors.size() && !resized ? Moved::Innermost : Moved::More;
}

// Whole cycles of the inner ranges of a product: the ranges after the last
// outer variable (the innermost, and the ranges around it while their
// product stays short) start over whenever an outer variable moves, and the
// cycle of items that follows differs from the last one only in the outer
// variables' slots. A cycle is rendered once and written again with those
// slots patched where their text changed; it is rendered afresh when an
// outer text changes length.
class Cycles {
 public:
  Cycles(std::vector<Cursor>& cursors, ItemRenderer& item)
      : cursors_(cursors), item_(item), first_(FirstInner(cursors, item)), texts_(first_), ends_(first_) {}

  // At the start of a cycle: writes the whole cycle and leaves the item at its
  // last value; false when there is no cycle to write this way.
  bool Emit(ChunkWriter& out) {
    if (first_ == cursors_.size()) return false;
    for (size_t v = first_; v < cursors_.size(); ++v) {
      if (cursors_[v].index() != 0) return false;
    }
    if (!(valid_ && Patch()) && !Build()) return false;
    out.Put(block_.data(), block_.size(), Source::Exact);
    bool same_sizes = true;
    for (size_t k = 0; k < last_.size(); ++k) {
      Cursor& c = cursors_[first_ + k];
      same_sizes = same_sizes && c.text().size() == last_[k].text().size();
      c = last_[k];
    }
    if (!same_sizes) {
      item_.Render();
      return true;
    }
    for (size_t v = first_; v < cursors_.size(); ++v) item_.Patch(v, static_cast<int>(cursors_[v].text().size()));
    return true;
  }

 private:
  static constexpr size_t kMaxBlock = size_t{32} * 1024;
  static constexpr size_t kLongestValue = 64;  // of a range's value, sign and padding included

  // A bound on the bytes of one cycle of the variables from `first` on.
  static uint64_t CycleBound(const std::vector<Cursor>& cursors, const ItemRenderer& item, size_t first) {
    uint64_t items = 1;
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
  static size_t FirstInner(std::vector<Cursor>& cursors, const ItemRenderer& item) {
    size_t first = cursors.size();
    while (first > 1 && cursors[first - 1].range() != nullptr && CycleBound(cursors, item, first - 1) <= kMaxBlock) {
      --first;
    }
    return first;
  }

  bool Build() {
    uint64_t items = 1;
    for (size_t v = first_; v < cursors_.size(); ++v) items *= cursors_[v].count();
    if (items < 2 || CycleBound(cursors_, item_, first_) > kMaxBlock) return false;
    block_.clear();
    for (auto& ends : ends_) ends.clear();
    do {
      const size_t base = block_.size();
      block_ += item_.with_separator();
      for (size_t v = 0; v < first_; ++v) {
        for (const size_t end : item_.ends(v)) ends_[v].push_back(base + end);
      }
    } while (Advance(Combination::Product, cursors_, item_, first_) != Moved::Nothing);
    for (size_t v = 0; v < first_; ++v) texts_[v].assign(cursors_[v].text());
    last_.assign(cursors_.begin() + static_cast<ptrdiff_t>(first_), cursors_.end());
    valid_ = true;
    return true;
  }

  // Brings the held cycle up to the outer variables' texts; false when one
  // changed length.
  bool Patch() {
    for (size_t v = 0; v < first_; ++v) {
      const std::string_view now = cursors_[v].text();
      std::string& held = texts_[v];
      if (now.size() != held.size()) return false;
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

  std::vector<Cursor>& cursors_;
  ItemRenderer& item_;
  size_t first_;                           // the cycle's first variable
  std::vector<std::string> texts_;         // per outer variable: its text in block_
  std::vector<std::vector<size_t>> ends_;  // per outer variable: where its slots end in block_
  std::string block_;
  std::vector<Cursor> last_;  // the cycle's variables at its last item
  bool valid_ = false;
};

}  // namespace

std::optional<MultiRefusal> CheckMultiRequest(const MultiRequest& r) {
  auto refuse = [](Reason reason, size_t variable = 0) { return MultiRefusal{reason, variable}; };
  if (r.templateText.empty() && r.templateUtf8.empty()) return refuse(Reason::NoTemplate);
  if (r.variables.empty()) return refuse(Reason::NoVariables);
  for (size_t i = 0; i < r.variables.size(); ++i) {
    const Variable& v = r.variables[i];
    if (v.name.empty()) return refuse(Reason::EmptyName, i);
    for (size_t j = 0; j < i; ++j) {
      if (r.variables[j].name == v.name) return refuse(Reason::RepeatedName, i);
    }
    if (v.kind == Variable::Kind::List) continue;
    if (v.step == 0) return refuse(Reason::ZeroStep, i);
    if (v.kind == Variable::Kind::Numbers && (v.width < 0 || v.width > 50)) return refuse(Reason::WidthOutOfRange, i);
    if (v.kind == Variable::Kind::Letters && (v.first < 1 || v.last < 1)) return refuse(Reason::LetterOutOfRange, i);
  }
  return std::nullopt;
}

uint64_t ValueCount(const Variable& v) {
  if (v.kind == Variable::Kind::List) return v.values.size();
  if (v.step == 0) return 0;
  const int64_t span = v.first <= v.last ? int64_t{v.last} - v.first : int64_t{v.first} - v.last;
  return static_cast<uint64_t>(span) / v.step + 1;
}

uint64_t MultiItemCount(const MultiRequest& r) {
  if (CheckMultiRequest(r)) return 0;
  uint64_t total = r.combination == Combination::Zip ? UINT64_MAX : 1;
  for (const Variable& v : r.variables) {
    const uint64_t n = ValueCount(v);
    if (r.combination == Combination::Zip) {
      total = std::min(total, n);
    } else if (n == 0 || total == 0) {
      total = 0;
    } else {
      total = total > UINT64_MAX / n ? UINT64_MAX : total * n;
    }
  }
  return total;
}

std::vector<size_t> OccurrenceCounts(const MultiRequest& r) {
  if (CheckMultiRequest(r)) return {};
  std::vector<size_t> counts(r.variables.size(), 0);
  for (const size_t v : SplitRequest(r).slots) ++counts[v];
  return counts;
}

bool Contains(std::string_view text, std::string_view name) {
  bool found = false;
  detail::ForEachMatch(text, name, [&](size_t) { found = true; });
  return found;
}

std::optional<MultiRefusal> StreamMultiBatchUtf8(const MultiRequest& r, const Utf8Sink& sink) {
  if (std::optional<MultiRefusal> refusal = CheckMultiRequest(r)) return refusal;
  if (MultiItemCount(r) == 0) return std::nullopt;
  const Plan plan = MakePlan(r);
  std::vector<Cursor> cursors;
  cursors.reserve(r.variables.size());
  for (size_t i = 0; i < r.variables.size(); ++i) {
    cursors.emplace_back(r.variables[i]);
  }
  ItemRenderer item(plan, cursors);
  ChunkWriter out(sink);
  std::optional<Runs> runs;
  std::optional<Cycles> cycles;
  if (r.combination == Combination::Product) {
    runs.emplace(cursors.back(), cursors.size() - 1);
    if (cursors.size() > 1) cycles.emplace(cursors, item);
  }
  out.Put(item.item().data(), item.item().size());
  while (!out.stopped()) {
    const Moved moved = Advance(r.combination, cursors, item);
    if (moved == Moved::Nothing) break;
    if (runs && moved == Moved::More) {
      runs->Clear();
      if (cycles && cycles->Emit(out)) continue;
    }
    if (!runs || !runs->Emit(item, out)) out.Put(item.with_separator().data(), item.with_separator().size());
  }
  out.Flush();
  return std::nullopt;
}

}  // namespace plenwick
