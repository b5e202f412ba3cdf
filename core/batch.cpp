// Batch generation in layers, bottom up:
//   ValueCounter   the current value as text in a fixed buffer, stepped in
//                  place like an odometer: decimals of either sign and
//                  letter codes. Only crossing zero formats a value afresh.
//   ItemRenderer   one item (the separator, then the template with the value
//                  in each place) rendered once; a step patches only the
//                  units that changed in each place.
//   BlockRenderer  a block of 10, 100 or 1000 items (26 or 676 letter codes)
//                  over which only the value's last units move; the next
//                  block patches the units the carry changed in each copy.
//   Plan           the template split once at the variable: pieces as views
//                  into one text, never searched again.
//   writers        DirectWriter into a result sized ahead, ChunkWriter to a
//                  sink; RunPlan drives them. Items too large for the
//                  renderers go piece by piece (RunPieceByPiece).
//
// Invariants the fast paths rely on (asserted in debug and sanitizer builds):
//   - slack: every buffer that CopyShort writes into or reads from has kSlack
//     units after its last used unit;
//   - zeros: every unit of a decimal ValueCounter left of the text holds '0',
//     so the zero-padded form is a wider view of the same buffer;
//   - reuse: a block is reused only when the step into it carried past the
//     block's own units (`changed > levels`), so the patch has units to copy.
#include "core/batch.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/stream_parts.h"
#include "core/utf.h"

namespace plenwick {
namespace {

using detail::ChunkWriter;
using detail::CopyShort;
using detail::ForEachMatch;
using detail::kSlack;
using detail::Source;

constexpr std::u16string_view kNoTemplate = u"没有数据源。";
constexpr std::u16string_view kNoStart = u"请输入初始值。";
constexpr std::u16string_view kNoEnd = u"请输入终值。";
constexpr std::u16string_view kStartOutOfRange = u"初值超出范围";
constexpr std::u16string_view kEndOutOfRange = u"终值超出范围";
constexpr std::u16string_view kTooLarge = u"结果太大，内存不足以容纳。";

GenerationOutcome Refused(std::u16string_view message) {
  GenerationOutcome outcome;
  outcome.status = GenerationOutcome::Status::RefusedWithMessage;
  outcome.message = std::u16string(message);
  return outcome;
}

// A request that passed every check, with its bounds as values.
struct Resolved {
  int32_t first = 0;
  int32_t last = 0;
  int step = 1;
  uint64_t count = 0;
  int width = 0;  // effective zero-padding width; 0 = none
};

std::nullopt_t Refuse(GenerationOutcome* refusal, std::u16string_view message) {
  *refusal = Refused(message);
  return std::nullopt;
}

// "初值超出范围（最大为 2147483647）。": the refusal of a bound, with the
// limit it passed. A number below the range names the smallest value.
std::u16string OutOfRange(std::u16string_view which, const GenerationRequest& r, std::u16string_view bound) {
  const bool below = r.kind == ValueKind::Digits && ValueFromText(bound, r.kind) == kMinValue;
  std::u16string limit = TextFromValue(below ? kMinValue : kMaxValue, r.kind);
  if (r.kind == ValueKind::Letters && r.letterCase == LetterCase::Small) limit = ToAsciiLower(limit);
  return std::u16string(which) + (below ? u"（最小为 " : u"（最大为 ") + limit + u"）。";
}

std::optional<Resolved> Resolve(const GenerationRequest& r, GenerationOutcome* refusal) {
  if (r.templateText.empty() && r.templateUtf8.empty()) return Refuse(refusal, kNoTemplate);
  if (r.startText.empty()) return Refuse(refusal, kNoStart);
  if (r.endText.empty()) return Refuse(refusal, kNoEnd);
  if (r.padEnabled && r.widthText.empty()) {
    refusal->status = GenerationOutcome::Status::RefusedSilently;
    return std::nullopt;
  }
  // A bound without a value, or one that reading would clamp, would silently
  // make a different range from the one typed.
  const bool digits = r.kind == ValueKind::Digits;
  const std::optional<int32_t> a = ValueFromText(r.startText, r.kind);
  if (!a || (digits && DigitsClamped(r.startText))) {
    return Refuse(refusal, OutOfRange(kStartOutOfRange, r, r.startText));
  }
  const std::optional<int32_t> b = ValueFromText(r.endText, r.kind);
  if (!b || (digits && DigitsClamped(r.endText))) return Refuse(refusal, OutOfRange(kEndOutOfRange, r, r.endText));

  Resolved res;
  res.first = *a;
  res.last = *b;
  res.step = *a <= *b ? 1 : -1;
  res.count = static_cast<uint64_t>(*a <= *b ? int64_t{*b} - *a : int64_t{*a} - *b) + 1;
  if (r.kind == ValueKind::Digits && r.padEnabled) {
    res.width = std::clamp<int32_t>(r.digitWidth, 0, kMaxDigitWidth);
  }
  return res;
}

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

using u128 = unsigned __int128;

uint64_t Saturate(u128 v) { return v > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(v); }

// Sum of the value-text lengths (padding included) over [lo, hi].
u128 SumValueLengths(int64_t lo, int64_t hi, ValueKind kind, int width) {
  u128 sum = 0;
  auto add_block = [&](int64_t from, int64_t to, int64_t len) {
    from = std::max(from, lo);
    to = std::min(to, hi);
    if (from <= to) sum += static_cast<u128>(to - from + 1) * static_cast<uint64_t>(std::max<int64_t>(len, width));
  };
  if (kind == ValueKind::Letters) {
    int64_t first = 1;
    int64_t block = 26;
    for (int len = 1; len <= 7; ++len) {
      add_block(first, first + block - 1, len);
      first += block;
      block *= 26;
    }
    return sum;
  }
  int64_t low = 0;
  int64_t high = 9;
  for (int digits = 1; digits <= 10; ++digits) {
    add_block(low, high, digits);                               // non-negative values
    add_block(-high, std::min<int64_t>(-low, -1), digits + 1);  // negative values carry a sign
    low = high + 1;
    high = high * 10 + 9;
  }
  return sum;
}

std::u16string SeparatorOf(const GenerationRequest& r) {
  return r.separatorKind == SeparatorKind::LineBreak ? std::u16string(u"\r\n") : r.separator;
}

// The template split at the non-overlapping, left-to-right occurrences of the
// variable; the value goes between consecutive pieces. The split happens once,
// on the UTF-8 form, where a well-formed needle can only match whole
// characters. The UTF-8 plan views the caller's bytes when it has them.
template <typename CharT>
class Plan {
 public:
  Plan(const GenerationRequest& r, const Resolved& resolved)
      : kind(r.kind), small(r.letterCase == LetterCase::Small), range(resolved) {
    std::string converted;
    std::string_view utf8 = r.templateUtf8;
    if (utf8.empty()) {
      converted = Utf8FromUtf16(r.templateText);
      utf8 = converted;
    }
    const std::string variable = Utf8FromUtf16(r.variable);
    std::string separator8 = Utf8FromUtf16(SeparatorOf(r));
    // Counted first so that the offsets take exactly their own memory.
    size_t matches = 0;
    ForEachMatch(utf8, std::string_view(variable), [&](size_t) { ++matches; });
    ends_.reserve(matches + 1);
    if constexpr (sizeof(CharT) == 1) {
      ForEachMatch(utf8, std::string_view(variable), [&](size_t at) { ends_.push_back(at); });
      ends_.push_back(utf8.size());
      gap_ = variable.size();
      if (r.templateUtf8.empty()) {
        owned_ = std::move(converted);
        text_ = owned_;
      } else {
        text_ = utf8;
      }
      separator = std::move(separator8);
    } else {
      size_t from = 0;
      auto append = [&](size_t to) {
        AppendUtf16FromUtf8(owned_, utf8.substr(from, to - from));
        ends_.push_back(owned_.size());
        from = to + variable.size();
      };
      ForEachMatch(utf8, std::string_view(variable), append);
      append(utf8.size());
      text_ = owned_;
      AppendUtf16FromUtf8(separator, separator8);
    }
  }
  Plan(const Plan&) = delete;  // views its own text
  Plan& operator=(const Plan&) = delete;

  size_t piece_count() const { return ends_.size(); }
  std::basic_string_view<CharT> piece(size_t i) const {
    const size_t begin = i == 0 ? 0 : ends_[i - 1] + gap_;
    return text_.substr(begin, ends_[i] - begin);
  }
  // Units of all pieces together.
  size_t fixed_size() const { return text_.size() - gap_ * (ends_.size() - 1); }

  std::basic_string<CharT> separator;
  ValueKind kind;
  bool small;
  Resolved range;

 private:
  std::basic_string<CharT> owned_;
  std::basic_string_view<CharT> text_;  // the pieces, each but the last followed by gap_ units
  std::vector<size_t> ends_;            // where each piece ends in text_
  size_t gap_ = 0;
};

// The result's length for the plan's template over range `r`.
template <typename CharT>
uint64_t PlanLength(const Plan<CharT>& plan, const Resolved& r) {
  const u128 fixed = plan.fixed_size();
  const int64_t lo = std::min(r.first, r.last);
  const int64_t hi = std::max(r.first, r.last);
  const u128 occurrences = plan.piece_count() - 1;
  u128 total = fixed * r.count;
  if (occurrences != 0) {
    const u128 values = SumValueLengths(lo, hi, plan.kind, r.width);
    // Both factors are below 2^64; guard the product against 128-bit overflow.
    if (values != 0 && occurrences > (~u128{0} / 2) / values) return UINT64_MAX;
    total += occurrences * values;
  }
  total += static_cast<u128>(plan.separator.size()) * (r.count - 1);
  return Saturate(total);
}

template <typename CharT>
uint64_t PlanLength(const Plan<CharT>& plan) {
  return PlanLength(plan, plan.range);
}

// The current value as text, kept right-aligned in a fixed buffer and stepped
// in place like an odometer; only a decimal run crossing zero formats a value
// afresh. A negative value's digits step like a positive one's, in the other
// direction, with the sign moving when the count of digits changes. For
// decimals every unit left of the text holds '0', which makes the zero-padded
// form a wider view of the same buffer ("-7" padded to 4 is "00-7").
template <typename CharT>
class ValueCounter {
 public:
  static constexpr int kResized = -1;

  ValueCounter(ValueKind kind, bool small, int width, int32_t value)
      : kind_(kind), base_(small ? CharT('a') : CharT('A')), width_(width) {
    Set(value);
  }

  const CharT* data() const { return buf_ + kCap - size(); }
  size_t size() const { return static_cast<size_t>(std::max(len_, width_)); }

  // Moves to the next value; returns how many trailing units of the view
  // changed, or kResized when the view's length changed.
  int Step(int step) {
    const size_t before = size();
    int first_changed;
    if (kind_ == ValueKind::Letters) {
      first_changed = step > 0 ? StepLetters<true>() : StepLetters<false>();
    } else if (value_ > 0 || (value_ == 0 && step > 0)) {
      first_changed = step > 0 ? IncrementDigits() : DecrementDigits();
    } else if (value_ < -1 || (value_ == -1 && step < 0)) {
      first_changed = step < 0 ? IncrementDigits() : DecrementDigits();  // the magnitude moves
    } else {
      Set(value_ + step);  // between 0 and -1 the sign comes or goes
      return kResized;
    }
    value_ += step;
    AssertZerosLeft();
    return size() == before ? kCap - first_changed : kResized;
  }

  // Values come in blocks over which only the last `levels` units move:
  // 0..9, 00..99, A..Z, AA..ZZ and back. A block start is where stepping
  // `step` runs through a whole block without a carry past those units and
  // without the view changing length or sign.
  int Radix() const { return kind_ == ValueKind::Letters ? 26 : 10; }
  bool AtBlockStart(int step, int levels) const {
    const CharT start = DigitsRiseWith(step) ? Low() : High();
    for (int i = 1; i <= levels; ++i) {
      if (i > len_ || buf_[kCap - i] != start) return false;
    }
    if (kind_ == ValueKind::Letters) return true;  // a letter block keeps its length, even "AA".."ZZ"
    // Digits: a block wider than one unit must not reach values with fewer
    // digits (0..99 is not one width), and no block may reach the other sign.
    int64_t span = 1;
    for (int i = 0; i < levels; ++i) span *= 10;
    const int64_t magnitude = value_ < 0 ? -int64_t{value_} : int64_t{value_};
    const int64_t low = DigitsRiseWith(step) ? magnitude : magnitude - (span - 1);
    if (value_ < 0) return low >= span;
    return low >= 0 && (levels == 1 || low >= span);
  }
  // From a block start to the block's last value; only the last `levels` units change.
  void JumpToBlockEnd(int step, int levels) {
    const CharT end = DigitsRiseWith(step) ? High() : Low();
    int64_t span = 1;
    for (int i = 1; i <= levels; ++i) {
      buf_[kCap - i] = end;
      span *= Radix();
    }
    value_ += static_cast<int32_t>(step * (span - 1));
  }

 private:
  static constexpr int kCap = 64;  // > max width 50 + sign + 10 digits

  CharT Low() const { return kind_ == ValueKind::Letters ? base_ : CharT('0'); }
  CharT High() const { return static_cast<CharT>(Low() + Radix() - 1); }
  // Whether the digits count up with `step`: a negative value's count down.
  bool DigitsRiseWith(int step) const { return (kind_ == ValueKind::Digits && value_ < 0) ? step < 0 : step > 0; }

  void AssertZerosLeft() const {
#ifndef NDEBUG
    if (kind_ == ValueKind::Digits) {
      for (int i = 0; i < kCap - len_; ++i) assert(buf_[i] == CharT('0'));
    }
#endif
  }

  void Set(int32_t value) {
    value_ = value;
    std::fill(buf_, buf_ + kCap, CharT('0'));
    const std::u16string text = TextFromValue(value, kind_);
    len_ = static_cast<int>(text.size());
    for (int i = 0; i < len_; ++i) {
      const char16_t c = text[i];
      buf_[kCap - len_ + i] = static_cast<CharT>(kind_ == ValueKind::Letters ? base_ + (c - u'A') : c);
    }
  }

  // Adds one to the digits (the magnitude, for a negative value).
  int IncrementDigits() {
    int i = kCap - 1;
    while (buf_[i] == CharT('9')) buf_[i--] = CharT('0');
    if (buf_[i] == CharT('-')) {  // -99 to -100: the sign moves left
      buf_[i] = CharT('1');
      buf_[--i] = CharT('-');
      ++len_;
      return i;
    }
    ++buf_[i];
    if (i < kCap - len_) len_ = kCap - i;
    return i;
  }

  // Takes one from the digits, which are above 0 (above 1 for a negative value).
  int DecrementDigits() {
    int i = kCap - 1;
    while (buf_[i] == CharT('0')) buf_[i--] = CharT('9');
    --buf_[i];
    const int lead = kCap - len_;
    if (buf_[lead] == CharT('-')) {
      if (len_ > 2 && buf_[lead + 1] == CharT('0')) {  // -100 to -99: the sign moves right
        buf_[lead] = CharT('0');
        buf_[lead + 1] = CharT('-');
        --len_;
        return lead;
      }
    } else if (len_ > 1 && buf_[lead] == CharT('0')) {
      --len_;
    }
    return i;
  }

  // One letter code up or down, like an odometer: the run of last (first)
  // letters at the end wraps, and a carry past the first letter adds one
  // ("Z" → "AA"), a borrow from it drops one ("AA…A" → "Z…Z").
  template <bool Up>
  int StepLetters() {
    const CharT wrapFrom = Up ? High() : base_;
    const CharT wrapTo = Up ? base_ : High();
    int i = kCap - 1;
    while (i >= kCap - len_ && buf_[i] == wrapFrom) buf_[i--] = wrapTo;
    if (i >= kCap - len_) {
      buf_[i] = static_cast<CharT>(buf_[i] + (Up ? 1 : -1));
    } else if (Up) {
      buf_[i] = base_;
      ++len_;
    } else {
      --len_;
    }
    return i;
  }

  ValueKind kind_;
  CharT base_;
  int width_;
  int32_t value_ = 0;
  int len_ = 0;
  CharT buf_[kCap];
};

// One item, preceded by the separator, rendered whole. Stepping the value
// patches only the units that changed in each place the value occurs; the
// item is rendered afresh only when the value's length changes.
template <typename CharT>
class ItemRenderer {
 public:
  explicit ItemRenderer(const Plan<CharT>& plan)
      : plan_(plan), value_(plan.kind, plan.small, plan.range.width, plan.range.first) {
    Render();
  }

  // Moves to the next value; returns what ValueCounter::Step returns.
  int Step(int step) {
    const int changed = value_.Step(step);
    if (changed == ValueCounter<CharT>::kResized) {
      Render();
    } else {
      Patch(item_.data(), static_cast<size_t>(changed), 0);
    }
    return changed;
  }

  // Copies units [size - k, size - skip) of the current value into each place
  // the value occurs in the item starting at `item`.
  void Patch(CharT* item, size_t k, size_t skip) const {
    const CharT* tail = value_.data() + value_.size() - k;
    const size_t n = k - skip;
    if (n == 1) {  // the usual case: one unit moved by the carry
      for (const size_t end : value_ends_) item[end - k] = *tail;
    } else {
      for (const size_t end : value_ends_) std::memcpy(item + end - k, tail, n * sizeof(CharT));
    }
  }

  int Radix() const { return value_.Radix(); }
  bool AtBlockStart(int step, int levels) const { return value_.AtBlockStart(step, levels); }
  void JumpToBlockEnd(int step, int levels) {
    value_.JumpToBlockEnd(step, levels);
    Patch(item_.data(), static_cast<size_t>(levels), 0);
  }

  // The separator followed by the item, and kSlack units of slack.
  const CharT* data() const {
    assert(item_.size() == size_ + kSlack<CharT>);
    return item_.data();
  }
  size_t size() const { return size_; }
  size_t separator_size() const { return plan_.separator.size(); }

 private:
  void Render() {
    item_.assign(plan_.separator.begin(), plan_.separator.end());
    value_ends_.clear();
    const std::basic_string_view<CharT> first = plan_.piece(0);
    item_.insert(item_.end(), first.begin(), first.end());
    for (size_t i = 1; i < plan_.piece_count(); ++i) {
      item_.insert(item_.end(), value_.data(), value_.data() + value_.size());
      value_ends_.push_back(item_.size());
      const std::basic_string_view<CharT> piece = plan_.piece(i);
      item_.insert(item_.end(), piece.begin(), piece.end());
    }
    size_ = item_.size();
    item_.resize(size_ + kSlack<CharT>);
  }

  const Plan<CharT>& plan_;
  ValueCounter<CharT> value_;
  std::vector<CharT> item_;
  std::vector<size_t> value_ends_;
  size_t size_ = 0;
};

// Writes into a buffer that was sized to the exact result length.
template <typename CharT>
class DirectWriter {
 public:
  DirectWriter(CharT* out, size_t size) : out_(out), end_(out + size) {}
  void Put(const CharT* p, size_t n, Source source = Source::Padded) {
    assert(static_cast<size_t>(end_ - out_) >= n);
    if (source == Source::Padded && static_cast<size_t>(end_ - out_) >= n + kSlack<CharT>) {
      CopyShort(out_, p, n);
    } else {
      std::memcpy(out_, p, n * sizeof(CharT));
    }
    out_ += n;
  }
  bool stopped() const { return false; }

 private:
  CharT* out_;
  CharT* end_;
};

// Items are emitted a whole block at a time where possible: the block's copies
// differ only in the value's last units, so moving to the next block patches
// the few units the carry changed in each copy instead of rendering every item.
template <typename CharT>
class BlockRenderer {
 public:
  static constexpr size_t kMaxBlock = 16 * 1024;  // units
  static constexpr int kMaxLevels = 3;

  explicit BlockRenderer(ItemRenderer<CharT>& item) : item_(item) {}

  // The widest block that starts at the item's value and fits in `left`
  // items; 0 when none does.
  int LevelsAt(int step, uint64_t left) const {
    uint64_t items = 1;
    int best = 0;
    for (int levels = 1; levels <= kMaxLevels; ++levels) {
      items *= static_cast<uint64_t>(item_.Radix());
      if (items > left || item_.size() * items > kMaxBlock || !item_.AtBlockStart(step, levels)) break;
      best = levels;
    }
    return best;
  }

  // The item stands at the start of a block of `levels`, reached by a step
  // that changed `changed` units (or resized). Leaves it at the block's last
  // value.
  const std::vector<CharT>& Next(int changed, int step, int levels) {
    const size_t n = item_.size();
    if (levels != levels_ || changed == ValueCounter<CharT>::kResized) {
      levels_ = levels;
      count_ = 1;
      for (int i = 0; i < levels; ++i) count_ *= static_cast<size_t>(item_.Radix());
      block_.resize(n * count_ + kSlack<CharT>);
      for (size_t j = 0; j < count_; ++j) {
        if (j != 0) item_.Step(step);
        std::memcpy(block_.data() + n * j, item_.data(), n * sizeof(CharT));
      }
      return block_;
    }
    // The carry changed units before the last `levels`; those keep their
    // run from copy to copy.
    assert(changed > levels);
    for (size_t j = 0; j < count_; ++j) {
      item_.Patch(block_.data() + n * j, static_cast<size_t>(changed), static_cast<size_t>(levels));
    }
    item_.JumpToBlockEnd(step, levels);
    return block_;
  }

  size_t items() const { return count_; }
  size_t size() const { return count_ * item_.size(); }
  void Invalidate() { levels_ = 0; }

 private:
  ItemRenderer<CharT>& item_;
  std::vector<CharT> block_;
  size_t count_ = 0;
  int levels_ = 0;  // of the block held; 0 = none
};

// Items above this many units are not rendered whole: they go to the writer
// piece by piece, so a template of any size is never copied.
constexpr size_t kLargeItem = size_t{64} * 1024;

template <typename CharT, typename Writer>
void RunPieceByPiece(const Plan<CharT>& plan, Writer& out) {
  const int step = plan.range.step;
  ValueCounter<CharT> value(plan.kind, plan.small, plan.range.width, plan.range.first);
  for (uint64_t done = 0; done < plan.range.count; ++done) {
    if (done != 0) {
      (void)value.Step(step);
      out.Put(plan.separator.data(), plan.separator.size(), Source::Exact);
    }
    const std::basic_string_view<CharT> first = plan.piece(0);
    out.Put(first.data(), first.size(), Source::Exact);
    for (size_t i = 1; i < plan.piece_count(); ++i) {
      if (out.stopped()) return;
      out.Put(value.data(), value.size(), Source::Exact);
      const std::basic_string_view<CharT> piece = plan.piece(i);
      out.Put(piece.data(), piece.size(), Source::Exact);
    }
    if (out.stopped()) return;
  }
}

// The one generation loop behind GenerateBatch and both streams.
template <typename CharT, typename Writer>
void RunPlan(const Plan<CharT>& plan, Writer& out) {
  const u128 longest_value = std::max(11, plan.range.width);
  if (plan.fixed_size() + (plan.piece_count() - 1) * longest_value + plan.separator.size() > kLargeItem) {
    RunPieceByPiece(plan, out);
    return;
  }
  const int step = plan.range.step;
  ItemRenderer<CharT> item(plan);
  BlockRenderer<CharT> blocks(item);
  out.Put(item.data() + item.separator_size(), item.size() - item.separator_size());
  for (uint64_t done = 1; done < plan.range.count;) {
    if (out.stopped()) return;
    const int changed = item.Step(step);
    const int levels = blocks.LevelsAt(step, plan.range.count - done);
    if (levels != 0) {
      const std::vector<CharT>& block = blocks.Next(changed, step, levels);
      assert(block.size() >= blocks.size() + kSlack<CharT>);
      out.Put(block.data(), blocks.size());
      done += blocks.items();
    } else {
      blocks.Invalidate();
      out.Put(item.data(), item.size());
      ++done;
    }
  }
}

template <typename CharT, typename Sink>
GenerationOutcome Stream(const GenerationRequest& request, const Sink& sink) {
  GenerationOutcome outcome;
  const std::optional<Resolved> range = Resolve(request, &outcome);
  if (!range) return outcome;
  const Plan<CharT> plan(request, *range);
  ChunkWriter<CharT, Sink> writer(sink);
  RunPlan(plan, writer);
  writer.Flush();
  return outcome;
}

}  // namespace

size_t ReplaceAll(std::u16string& text, std::u16string_view name, std::u16string_view value) {
  std::u16string out;
  size_t from = 0;
  size_t count = 0;
  ForEachMatch(std::u16string_view(text), name, [&](size_t at) {
    out.append(text, from, at - from);
    out.append(value);
    from = at + name.size();
    ++count;
  });
  if (count == 0) return 0;
  out.append(text, from);
  text = std::move(out);
  return count;
}

GenerationOutcome CheckRequest(const GenerationRequest& request) {
  GenerationOutcome outcome;
  Resolve(request, &outcome);
  return outcome;
}

uint64_t ItemCount(const GenerationRequest& request) {
  GenerationOutcome outcome;
  const std::optional<Resolved> range = Resolve(request, &outcome);
  return range ? range->count : 0;
}

uint64_t ResultLength(const GenerationRequest& request) {
  GenerationOutcome outcome;
  const std::optional<Resolved> range = Resolve(request, &outcome);
  return range ? PlanLength(Plan<char16_t>(request, *range)) : 0;
}

uint64_t ResultLengthUtf8(const GenerationRequest& request) {
  GenerationOutcome outcome;
  const std::optional<Resolved> range = Resolve(request, &outcome);
  return range ? PlanLength(Plan<char>(request, *range)) : 0;
}

uint64_t LargestFittingCount(const GenerationRequest& request, const LengthsFit& fits) {
  GenerationOutcome outcome;
  const std::optional<Resolved> range = Resolve(request, &outcome);
  if (!range) return 0;
  const Plan<char16_t> units(request, *range);
  const Plan<char> bytes(request, *range);
  // The first `count` items of the range.
  auto fitsCount = [&](uint64_t count) {
    Resolved head = *range;
    head.count = count;
    head.last = static_cast<int32_t>(head.first + head.step * static_cast<int64_t>(count - 1));
    return fits(PlanLength(units, head), PlanLength(bytes, head));
  };
  // Lengths grow with the count: the largest count that fits, by bisection.
  uint64_t lo = 0;
  uint64_t hi = range->count;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo + 1) / 2;
    if (fitsCount(mid)) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  return lo;
}

GenerationOutcome GenerateBatch(const GenerationRequest& request) {
  GenerationOutcome outcome;
  const std::optional<Resolved> range = Resolve(request, &outcome);
  if (!range) return outcome;
  const Plan<char16_t> plan(request, *range);
  const uint64_t length = PlanLength(plan);
  try {
    if (length > outcome.result.max_size()) throw std::bad_alloc();
    outcome.result.reserve(static_cast<size_t>(length));
    PrefaultForWriting(outcome.result.data(), static_cast<size_t>(length) * sizeof(char16_t));
    outcome.result.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return Refused(kTooLarge);
  } catch (const std::length_error&) {
    return Refused(kTooLarge);
  }
  DirectWriter<char16_t> writer(outcome.result.data(), outcome.result.size());
  RunPlan(plan, writer);
  return outcome;
}

GenerationOutcome StreamBatch(const GenerationRequest& request, const Utf16Sink& sink) {
  return Stream<char16_t>(request, sink);
}

GenerationOutcome StreamBatchUtf8(const GenerationRequest& request, const Utf8Sink& sink) {
  return Stream<char>(request, sink);
}

}  // namespace plenwick
