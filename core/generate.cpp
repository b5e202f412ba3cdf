// Layers, bottom up:
//   - Split: the template (as UTF-8) cut once into literal pieces, views into
//     the template's bytes, and slots, each slot naming the variable that
//     fills it.
//   - Counter: a range's current value as text, right-aligned in a fixed
//     buffer. Positional and bijective numerals move by adding or
//     subtracting the step's digits in place, so a value is written from
//     scratch only when a run crosses zero or a letter code changes length;
//     Roman and Chinese numerals are written afresh at every step.
//     Invariant: for positional numerals every unit left of the magnitude
//     holds '0' (the sign is written over one of them and taken back before
//     the next step), so a padded value is a wider view of the same buffer.
//   - Cursor: a range or a list, with the number of values left.
//   - ItemRenderer: one item, preceded by the separator, rendered whole; a
//     variable's step patches only the units that changed in each of its
//     slots, and the item is rendered again only when a value's length changed.
//   - ChunkWriter (stream_parts.h): collects items and hands the sink chunks
//     of up to 256 KiB cut at character boundaries.
//   - Runs: in a product, whole runs of the innermost counting range written
//     from blocks rendered once and patched where the shared digits moved.
//   - Cycles: whole cycles of the inner ranges of a product, patched where
//     the outer variables' texts moved.
//   - Advance and the loop in Generate: the odometer (product) or the
//     lockstep (zip) over the cursors. Items too large to render whole go to
//     the writer piece by piece, so a template of any size is never copied.
#include "core/generate.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>

#include "core/stream_parts.h"
#include "core/utf.h"

namespace plenwick {

namespace {

// Bytes that grow by doubling through realloc: a large block is moved by
// remapping its pages, with no copy and no zero-fill, so a line that fills
// the buffer costs about its own size in memory, not three times. kSlack
// bytes follow the `size` (for CopyShort).
class GrowingBytes {
 public:
  explicit GrowingBytes(size_t size) : data_(Allocate(size + detail::kSlack<char>)), size_(size) {}
  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  size_t size() const { return size_; }
  char operator[](size_t i) const { return data_[i]; }

  // False, keeping the bytes as they are, when memory runs out.
  [[nodiscard]] bool Double() {
    if (size_ > SIZE_MAX / 4) return false;
    char* grown = static_cast<char*>(std::realloc(data_.get(), size_ * 2 + detail::kSlack<char>));
    if (grown == nullptr) return false;
    (void)data_.release();
    data_.reset(grown);
    size_ *= 2;
    return true;
  }

 private:
  struct Free {
    void operator()(char* p) const { std::free(p); }
  };
  static char* Allocate(size_t size) {
    char* p = static_cast<char*>(std::malloc(size));
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }

  std::unique_ptr<char[], Free> data_;
  size_t size_;
};

}  // namespace

// A streamed list's reader and the one buffer its lines are read into. The
// next line is found (and checked) before it is given, so a line that is not
// UTF-8 or a failed read ends the list before the item it would be part of.
struct ValueList::Source {
  Source(ReadBytes r, size_t max) : read(std::move(r)), max_line(max) {}

  ReadBytes read;
  size_t max_line;
  GrowingBytes buffer = GrowingBytes(size_t{64} * 1024);
  size_t begin = 0;     // the current line
  size_t length = 0;    // of the current line, without its line break
  size_t next = 0;      // where the next line starts
  size_t next_end = 0;  // just past the next line and its line break, once found
  bool found = false;   // whether next_end holds
  size_t filled = 0;
  size_t checked = 0;  // the bytes before it are well-formed UTF-8
  bool at_end = false;
  uint64_t lines = 0;  // lines given so far
  int error = 0;
  uint64_t bad_line = 0;
  uint64_t long_line = 0;       // a line longer than max_line
  uint64_t too_large_line = 0;  // a line the buffer could not grow for

  // Reads more after `filled`, moving the current line to the front first
  // when the buffer is full (or growing it when that line fills it); false at
  // the end or on an error.
  bool Fill() {
    if (at_end) return false;
    if (filled == buffer.size()) {
      if (begin != 0) {
        std::memmove(buffer.data(), buffer.data() + begin, filled - begin);
        next -= begin;
        checked -= begin;
        filled -= begin;
        begin = 0;
      } else if (!buffer.Double()) {
        too_large_line = lines + 1;
        return false;
      }
    }
    const int64_t n = read(buffer.data() + filled, buffer.size() - filled);
    if (n > 0) {
      filled += static_cast<size_t>(n);
      return true;
    }
    at_end = true;
    if (n < 0) error = static_cast<int>(-n);
    return false;
  }

  bool HasNext() {
    if (found) return true;
    if (bad_line != 0 || error != 0 || long_line != 0 || too_large_line != 0) return false;
    size_t from = next;
    for (;;) {
      const void* hit = std::memchr(buffer.data() + from, '\n', filled - from);
      if (hit != nullptr) {
        next_end = static_cast<size_t>(static_cast<const char*>(hit) - buffer.data()) + 1;
        break;
      }
      const size_t searched = filled - next;
      // Past the bound even without its line break (a CR before it is part
      // of the line break, so one byte more may still end it).
      if (searched > max_line + 1 || (searched == max_line + 1 && buffer[filled - 1] != '\r')) {
        long_line = lines + 1;
        return false;
      }
      if (!Fill()) {
        if (error != 0 || too_large_line != 0 || next == filled) return false;
        next_end = filled;  // the last line, without a line break
        break;
      }
      from = next + searched;
    }
    if (Line(next, next_end).size() > max_line) {
      long_line = lines + 1;
      return false;
    }
    if (next_end > checked) {
      // Every whole line read so far in one pass; line by line only to find
      // a bad one, or where the buffer has grown past the bound, so that
      // each line is held to it here.
      size_t upto = filled;
      if (buffer.size() > max_line) {
        upto = next_end;
      } else if (!at_end) {
        const void* last = ::memrchr(buffer.data() + next_end - 1, '\n', filled - (next_end - 1));
        upto = static_cast<size_t>(static_cast<const char*>(last) - buffer.data()) + 1;
      }
      if (IsUtf8(std::string_view(buffer.data() + checked, upto - checked))) {
        checked = upto;
      } else if (IsUtf8(Line(next, next_end))) {
        checked = next_end;
      } else {
        bad_line = lines + 1;
        return false;
      }
    }
    found = true;
    return true;
  }

  std::string_view Next() {
    [[maybe_unused]] const bool has = HasNext();
    assert(has);
    begin = next;
    length = Line(next, next_end).size();
    next = next_end;
    found = false;
    ++lines;
    return Current();
  }

  std::string_view Current() const { return std::string_view(buffer.data() + begin, length); }

  std::string_view Ready() const { return std::string_view(buffer.data() + next, checked > next ? checked - next : 0); }

  void Take(uint64_t count, size_t at, size_t size, size_t after) {
    begin = next + at;
    length = size;
    next += after;
    found = false;
    lines += count;
  }

  // The text of the line in [from, to), without its line break.
  std::string_view Line(size_t from, size_t to) const {
    size_t n = to - from;
    if (n != 0 && buffer[from + n - 1] == '\n') {
      --n;
      if (n != 0 && buffer[from + n - 1] == '\r') --n;
    }
    return std::string_view(buffer.data() + from, n);
  }
};

namespace {

Variable Range(std::u16string name, int32_t first, int32_t last, uint32_t step, Numeral numeral) {
  Variable v;
  v.name = std::move(name);
  v.kind = Variable::Kind::Range;
  v.first = first;
  v.last = last;
  v.step = step;
  v.numeral = numeral;
  return v;
}

}  // namespace

Variable Variable::Numbers(std::u16string name, int32_t first, int32_t last, uint32_t step, int32_t width,
                           Numeral numeral) {
  Variable v = Range(std::move(name), first, last, step, numeral);
  v.width = width;
  return v;
}

Variable Variable::Letters(std::u16string name, int32_t first, int32_t last, uint32_t step, LetterCase letter_case) {
  return Range(std::move(name), first, last, step, letter_case == LetterCase::Small ? kSmallLetterCodes : kLetterCodes);
}

Variable Variable::List(std::u16string name, ValueList values) {
  Variable v;
  v.name = std::move(name);
  v.kind = Kind::List;
  v.values = std::move(values);
  return v;
}

void ValueList::Add(std::u16string_view value) {
  assert(lines_.data() == nullptr && !source_);
  bytes_ += Utf8FromUtf16(value);
  ends_.push_back(bytes_.size());
  ++count_;
}

bool ValueList::AddUtf8(std::string_view value) {
  assert(lines_.data() == nullptr && !source_);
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
    outcome.list.lines_ = text;
    outcome.list.count_ = SIZE_MAX;
    Reader reader(outcome.list);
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

ValueList ValueList::Streamed(ReadBytes read, size_t max_line) {
  ValueList list;
  list.source_ = std::make_shared<Source>(std::move(read), max_line);
  return list;
}

ValueList::Reader::Reader(const ValueList& list) : list_(&list) {}

bool ValueList::Reader::HasNext() {
  if (list_->source_) return list_->source_->HasNext();
  return index_ < list_->count_;
}

std::string_view ValueList::Reader::Current() const { return list_->source_->Current(); }

std::string_view ValueList::Reader::Ready() const { return list_->source_->Ready(); }

void ValueList::Reader::Take(uint64_t count, size_t at, size_t length, size_t after) {
  list_->source_->Take(count, at, length, after);
}

std::string_view ValueList::Reader::Next() {
  if (list_->source_) return list_->source_->Next();
  const size_t from = at_;
  ++index_;
  if (list_->lines_.data() == nullptr) {
    assert(index_ <= list_->ends_.size());
    at_ = list_->ends_[index_ - 1];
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

namespace {

using ChunkWriter = detail::ChunkWriter<char, Utf8Sink>;
using detail::CopyShort;
using detail::kSlack;
using detail::Source;
using Reason = Refusal::Reason;

// The template cut at the chosen occurrences: slots[i] sits between pieces[i]
// and pieces[i + 1].
struct Split {
  std::vector<std::string_view> pieces;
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
    split.pieces.push_back(text.substr(from, m.at - from));
    split.slots.push_back(m.variable);
    from = m.at + m.length;
  }
  split.pieces.push_back(text.substr(from));
  return split;
}

constexpr int kResized = -1;

// A range's value as text, stepped in place.
class Counter {
 public:
  explicit Counter(const Variable& v)
      : numeral_(v.numeral),
        counts_(v.numeral.counts()),
        bijective_(v.numeral.notation == Numeral::Notation::Bijective),
        radix_(counts_ ? v.numeral.radix : 10),
        width_(v.numeral.positional() ? std::clamp(v.width, 0, kMaxWidth) : 0),
        sign_first_(!v.zerosBeforeSign),
        direction_(v.first <= v.last ? 1 : -1),
        step_(v.step) {
    if (counts_) {
      digit_ = NumeralDigits(numeral_).data();
      for (uint32_t s = v.step; s != 0; s /= static_cast<uint32_t>(radix_)) {
        step_digits_[step_length_++] = static_cast<int8_t>(s % static_cast<uint32_t>(radix_));
      }
    }
    Set(v.first);
  }

  // Counting numerals sit right-aligned (padding grows to the left), others
  // from the start.
  const char* data() const { return counts_ ? buf_ + kCap - size() : buf_; }
  // Whether runs of its values share all but their last digits.
  bool counts() const { return counts_; }
  int radix() const { return radix_; }
  bool bijective() const { return bijective_; }
  int64_t value() const { return value_; }
  // How many leading units the last step kept (a step that resized the text
  // may still have kept its start).
  size_t kept() const { return kept_; }
  int direction() const { return direction_; }
  uint32_t step() const { return step_; }

  // Moves to `value`, which differs from the current one only in the last
  // `units` digits, given as text.
  void SetTail(int64_t value, const char* tail, size_t units) {
    std::memcpy(buf_ + kCap - units, tail, units);
    value_ = value;
  }
  size_t size() const {
    if (!negative_) return static_cast<size_t>(std::max(length_, width_));
    if (!counts_) return static_cast<size_t>(length_);  // the sign is part of the text
    return static_cast<size_t>(sign_first_ ? std::max(length_, width_ - 1) + 1 : std::max(length_ + 1, width_));
  }

  // How many steps from here move the last digit alone (a step below the
  // radix, no carry, no sign), and the last digit's character after k of
  // them; StepLast(k) makes them.
  int LastDigitSteps() const {
    if (!counts_ || step_length_ != 1 || value_ < 0) return 0;
    const int d = Index(buf_[kCap - 1]);
    return (direction_ > 0 ? radix_ - 1 - d : d) / step_digits_[0];
  }
  char LastDigitAfter(int k) const { return LastDigits()[LastDigitMove() * k]; }
  // The digit characters from the last digit's on, and how far along them
  // one step moves (negative when counting down).
  const char* LastDigits() const { return digit_ + Index(buf_[kCap - 1]); }
  int LastDigitMove() const { return direction_ * step_digits_[0]; }
  void StepLast(int k) {
    buf_[kCap - 1] = LastDigitAfter(k);
    value_ += direction_ * int64_t{step_} * k;
    kept_ = 0;
  }

  // Moves to the next value; returns how many trailing units of the view
  // changed, or kResized when the view's length changed.
  int Step() {
    kept_ = 0;
    if (counts_ && step_length_ == 1 && value_ >= 0) {
      // Most steps of a step below the radix move the last digit alone.
      const int d = Index(buf_[kCap - 1]) + direction_ * step_digits_[0];
      if (d >= 0 && d < radix_) {
        buf_[kCap - 1] = digit_[d];
        value_ += direction_ * int64_t{step_};
        return 1;
      }
      // And most of the rest carry into the next digit alone.
      if (d >= radix_ && !bijective_ && length_ >= 2) {
        const int next = Index(buf_[kCap - 2]) + 1;
        if (next < radix_) {
          buf_[kCap - 1] = digit_[d - radix_];
          buf_[kCap - 2] = digit_[next];
          value_ += step_;
          return 2;
        }
      }
    }
    const size_t before = size();
    const int64_t next = value_ + direction_ * int64_t{step_};
    int top;
    if (!counts_) {
      if (SharesHead(next)) {
        // Only the text after the shared head is written again.
        const size_t rest = WriteNumeralRest(numeral_, static_cast<int32_t>(next), buf_ + head_);
        value_ = next;
        length_ = static_cast<int>(head_ + rest);
        kept_ = head_;
        return size() == before ? static_cast<int>(rest) : kResized;
      }
      Set(next);
      return size() == before ? static_cast<int>(before) : kResized;
    }
    if (bijective_) {
      top = direction_ > 0 ? Add() : Subtract();
      if (top < 0) {  // the code changes length
        Set(next);
        return kResized;
      }
    } else if (value_ >= 0 && next >= 0) {
      top = direction_ > 0 ? Add() : Subtract();
    } else if (value_ < 0 && next < 0) {
      const int sign = SignAt();
      buf_[sign] = '0';
      top = direction_ > 0 ? Subtract() : Add();
      // In front of the zeros the sign moves with the magnitude's length.
      if (!sign_first_) top = std::min({top, sign, kCap - length_ - 1});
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
  static constexpr int kCap = static_cast<int>(kNumeralRoom);  // > width 50 + sign, > 32 binary digits + sign

  // Whether `next` shares the text of the current value up to head_.
  bool SharesHead(int64_t next) const {
    if (!chinese_ || value_ == 0 || next == 0 || (value_ < 0) != (next < 0)) return false;
    const int64_t run = kChineseRun;
    return (value_ < 0 ? -value_ : value_) / run == (next < 0 ? -next : next) / run;
  }

  int SignAt() const { return sign_first_ ? kCap - static_cast<int>(size()) : kCap - length_ - 1; }

  void Set(int64_t value) {
    value_ = value;
    negative_ = value < 0;
    if (!counts_) {
      length_ = static_cast<int>(WriteNumeral(numeral_, static_cast<int32_t>(value), buf_));
      if (chinese_ && value != 0) {
        char rest[kNumeralRoom];
        head_ = static_cast<size_t>(length_) - WriteNumeralRest(numeral_, static_cast<int32_t>(value), rest);
      }
      return;
    }
    std::memset(buf_, '0', kCap);  // the zeros padding views
    char text[kNumeralRoom];
    const size_t n = WriteNumeral(numeral_, static_cast<int32_t>(value), text);
    // A counting numeral keeps its magnitude apart from the sign.
    const size_t skip = negative_ ? 1 : 0;
    length_ = static_cast<int>(n - skip);
    std::memcpy(buf_ + kCap - length_, text + skip, static_cast<size_t>(length_));
    if (negative_) buf_[SignAt()] = '-';
  }

  // The value of a digit character: 0-9 and a-z / A-Z for positional
  // numerals, A-Z / a-z from 0 for letter codes.
  int Index(char c) const {
    if (bijective_) return (c | 0x20) - 'a';
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
  }

  // Adds the step to the magnitude digit by digit; returns the leftmost index
  // written, or -1 when a letter code would need another letter.
  int Add() {
    int i = kCap - 1;
    int carry = 0;
    for (int j = 0; j < step_length_ || carry != 0; ++j, --i) {
      if (bijective_ && i < kCap - length_) return -1;
      int d = Index(buf_[i]) + (j < step_length_ ? step_digits_[j] : 0) + carry;
      carry = d >= radix_ ? 1 : 0;
      d -= carry * radix_;
      buf_[i] = digit_[d];
    }
    length_ = std::max(length_, kCap - (i + 1));
    return i + 1;
  }

  // Subtracts the step from the magnitude; returns the leftmost index written,
  // or -1 when a letter code would lose a letter. A positional magnitude is
  // never below the step here.
  int Subtract() {
    [[maybe_unused]] const int old_length = length_;
    int i = kCap - 1;
    int borrow = 0;
    for (int j = 0; j < step_length_ || borrow != 0; ++j, --i) {
      if (bijective_ && i < kCap - length_) return -1;
      int d = Index(buf_[i]) - (j < step_length_ ? step_digits_[j] : 0) - borrow;
      borrow = d < 0 ? 1 : 0;
      d += borrow * radix_;
      buf_[i] = digit_[d];
    }
    if (!bijective_) {
      while (length_ > 1 && buf_[kCap - length_] == '0') --length_;
    }
    assert(bijective_ || i + 1 >= kCap - old_length);  // no borrow past the magnitude
    return i + 1;
  }

  Numeral numeral_;
  bool counts_;
  bool bijective_;
  bool chinese_ = numeral_.notation == Numeral::Notation::Chinese;
  size_t head_ = 0;  // Chinese: the bytes the values of the current run share
  size_t kept_ = 0;
  int radix_;
  int width_;
  bool sign_first_;
  int direction_;
  uint32_t step_;
  int8_t step_digits_[32] = {};  // least significant first
  int step_length_ = 0;
  const char* digit_ = nullptr;  // value -> digit character
  int64_t value_ = 0;
  bool negative_ = false;
  int length_ = 0;                      // of the magnitude (counting numerals) or of the text
  char buf_[kCap + kSlack<char>] = {};  // the text in the first kCap; the slack for CopyShort
};

// One variable's walk over its values.
class Cursor {
 public:
  explicit Cursor(const Variable& v)
      : is_list_(v.kind == Variable::Kind::List),
        streamed_(is_list_ && v.values.streamed()),
        count_(ValueCount(v)),
        start_(is_list_ ? Variable::Numbers(u"", 0, 0) : v),
        counter_(start_),
        list_(&v.values),
        reader_(v.values) {
    if (is_list_) {
      empty_ = !reader_.HasNext();
      if (!empty_) value_ = reader_.Next();
    } else {
      empty_ = count_ == 0;
    }
  }

  bool empty() const { return empty_; }
  bool HasNext() {
    if (streamed_) return reader_.HasNext();
    return index_ + 1 < count_;
  }
  uint64_t index() const { return index_; }
  uint64_t count() const { return count_; }
  uint64_t left() const { return count_ - 1 - index_; }
  // Leading units the last step kept.
  size_t kept() const { return is_list_ ? 0 : counter_.kept(); }
  // The range's counter; nullptr for a list.
  Counter* range() { return is_list_ ? nullptr : &counter_; }
  // A streamed list's reader, for taking lines in bulk; nullptr otherwise.
  ValueList::Reader* lines() { return streamed_ ? &reader_ : nullptr; }
  // After `count` values were taken through lines().
  void Took(uint64_t count) {
    index_ += count;
    value_ = reader_.Current();
  }
  void Skip(uint64_t n) { index_ += n; }

  std::string_view text() const {
    if (!is_list_) return std::string_view(counter_.data(), counter_.size());
    return streamed_ ? reader_.Current() : value_;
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
    assert(!streamed_);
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
  bool streamed_;
  uint64_t count_;
  Counter start_;
  Counter counter_;
  const ValueList* list_;
  ValueList::Reader reader_;
  std::string_view value_;  // a list's current value
  uint64_t index_ = 0;
  bool empty_ = false;
};

// The template as UTF-8, viewed where it lies or converted once.
class TemplateBytes {
 public:
  explicit TemplateBytes(const Request& r) {
    if (!r.templateUtf8.empty()) {
      view_ = r.templateUtf8;
    } else {
      held_ = Utf8FromUtf16(r.templateText);
      view_ = held_;
    }
  }
  TemplateBytes(const TemplateBytes&) = delete;  // viewed by the split
  TemplateBytes& operator=(const TemplateBytes&) = delete;
  std::string_view view() const { return view_; }

 private:
  std::string held_;
  std::string_view view_;
};

std::vector<std::string> NamesOf(const Request& r) {
  std::vector<std::string> names;
  for (const Variable& v : r.variables) names.push_back(Utf8FromUtf16(v.name));
  return names;
}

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

  void Render() {
    const std::vector<std::string_view>& pieces = plan_.split.pieces;
    size_t size = plan_.separator.size();
    for (const std::string_view piece : pieces) size += piece.size();
    for (const size_t v : plan_.split.slots) size += cursors_[v].text().size();
    if (item_.size() < size + kSlack<char>) item_.resize(size + kSlack<char>);
    char* const out = item_.data();
    size_t at = 0;
    auto put = [&](std::string_view text) {
      std::memcpy(out + at, text.data(), text.size());
      at += text.size();
    };
    for (std::vector<size_t>& ends : ends_) ends.clear();
    put(plan_.separator);
    put(pieces.front());
    for (size_t i = 0; i < plan_.split.slots.size(); ++i) {
      const size_t v = plan_.split.slots[i];
      last_start_ = at;
      put(cursors_[v].text());
      ends_[v].push_back(at);
      put(pieces[i + 1]);
    }
    size_ = at;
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
  bool Emit(ItemRenderer& item, ChunkWriter& out) {
    if (!counting_) return false;
    Counter& r = *inner_.range();
    const int64_t s = r.step();
    const size_t item_size = item.with_separator().size();
    // The widest tail whose run fits a block.
    const int64_t radix = r.radix();
    int64_t unit = 0;
    int64_t offset = 0;
    size_t tail = 0;
    // A step of s starts its runs at up to s tails, a block each.
    auto fits = [&](int64_t u) {
      const uint64_t block = static_cast<uint64_t>((u + s - 1) / s) * repeat_ * item_size;
      return block <= kMaxBlock && block * static_cast<uint64_t>(std::min(s, u)) <= kMaxBlocksOfALength;
    };
    for (int64_t u = radix, o = 1, k = 1; u <= kMaxUnit && fits(u); o += u, u *= radix, ++k) {
      unit = u;
      offset = r.bijective() ? o : 0;
      tail = static_cast<size_t>(k);
    }
    if (unit < kMinRun * s) return false;  // runs too short to pay
    const int64_t v = r.value();
    // The magnitude past the offset, and the way it moves.
    const int64_t m = v < 0 ? -v : v - offset;
    const int direction = v < 0 ? -r.direction() : r.direction();
    if (m < unit) return false;  // no digits above the tail
    const int64_t t0 = m % unit;
    const uint64_t n = static_cast<uint64_t>(direction > 0 ? (unit - 1 - t0) / s : t0 / s) + 1;
    if (n < 2 || n - 1 > inner_.left()) return false;
    const size_t head = r.size() - tail;
    Block* block = Find(tail, t0, direction, item_size);
    if (block == nullptr) {
      Block fresh{tail, t0, direction, item_size, std::string(r.data(), head), {}, Recycled(item_size)};
      fresh.items.reserve(std::max(n * repeat_ * item_size, kMaxBlock));
      for (uint64_t k = 0; k < n; ++k) {
        if (k != 0) {
          const int changed = inner_.Step();
          assert(changed != kResized);  // one run, one length
          item.Patch(variable_, changed);
        }
        AppendCopies(fresh.items, item.with_separator(), repeat_);
      }
      fresh.tail.assign(r.data() + head, tail);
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
        StoreEvery(block->items.data(), block->items.size(), end - r.size() + d, item_size, now + d, head - d);
      }
      block->head.assign(now, head);
    }
    inner_.Skip(n - 1);
    r.SetTail(v + r.direction() * static_cast<int64_t>(n - 1) * s, block->tail.data(), tail);
    item.Patch(variable_, static_cast<int>(tail));
    out.Put(block->items.data(), block->items.size(), Source::Exact);
    return true;
  }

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

  Cursor& inner_;
  size_t variable_;
  uint32_t repeat_;
  bool counting_;
  std::vector<Block> blocks_;
  size_t held_ = 0;  // bytes of the blocks held
};

enum class Moved { Nothing, Innermost, More };

// Moves to the next combination; Nothing after the last. In a product,
// only the variables from `first` on move: Nothing once they all ran out.
// Without an item (piece by piece), only the cursors move.
Moved Advance(Combination combination, std::vector<Cursor>& cursors, ItemRenderer* item, size_t first = 0) {
  bool resized = false;
  bool stale = false;  // the item must be rendered whole
  auto apply = [&](size_t v, int changed) {
    if (changed == kResized) {
      stale = stale || resized || item == nullptr || !item->Resize(v, cursors[v].kept());
      resized = true;
    } else if (!stale && changed != 0 && item != nullptr) {
      item->Patch(v, changed);
    }
  };
  if (combination == Combination::Zip) {
    for (Cursor& c : cursors) {
      if (!c.HasNext()) return Moved::Nothing;
    }
    for (size_t v = 0; v < cursors.size(); ++v) apply(v, cursors[v].Step());
    if (stale && item != nullptr) item->Render();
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
  if (stale && item != nullptr) item->Render();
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
  Cycles(std::vector<Cursor>& cursors, ItemRenderer& item, uint32_t repeat)
      : cursors_(cursors),
        item_(item),
        repeat_(repeat),
        first_(FirstInner(cursors, item, repeat)),
        texts_(first_),
        ends_(first_) {}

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
  static size_t FirstInner(std::vector<Cursor>& cursors, const ItemRenderer& item, uint32_t repeat) {
    size_t first = cursors.size();
    while (first > 1 && cursors[first - 1].range() != nullptr &&
           CycleBound(cursors, item, first - 1, repeat) <= kMaxBlock) {
      --first;
    }
    return first;
  }

  bool Build() {
    uint64_t items = 1;
    for (size_t v = first_; v < cursors_.size(); ++v) items *= cursors_[v].count();
    if (items < 2 || CycleBound(cursors_, item_, first_, repeat_) > kMaxBlock) return false;
    block_.clear();
    for (auto& ends : ends_) ends.clear();
    do {
      for (uint32_t copy = 0; copy < repeat_; ++copy) {
        const size_t base = block_.size();
        block_ += item_.with_separator();
        for (size_t v = 0; v < first_; ++v) {
          for (const size_t end : item_.ends(v)) ends_[v].push_back(base + end);
        }
      }
    } while (Advance(Combination::Product, cursors_, &item_, first_) != Moved::Nothing);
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
  uint32_t repeat_;
  size_t first_;                           // the cycle's first variable
  std::vector<std::string> texts_;         // per outer variable: its text in block_
  std::vector<std::vector<size_t>> ends_;  // per outer variable: where its slots end in block_
  std::string block_;
  std::vector<Cursor> last_;  // the cycle's variables at its last item
  bool valid_ = false;
};

// Items written in one pass straight into the writer, for a zip of ranges
// and at most one streamed list, or for one variable that runs do not serve
// (a list, Roman or Chinese numerals): each item from the parts, the ranges'
// texts and the list's line where it lies in the list's buffer, as far as
// lines are read and checked. Every part is copied with CopyShort, so each
// is kept with slack after it.
class DirectItems {
 public:
  DirectItems(const Plan& plan, std::vector<Cursor>& cursors, uint32_t repeat) : cursors_(cursors), repeat_(repeat) {
    for (size_t v = 0; v < cursors.size(); ++v) {
      if (cursors[v].range() != nullptr) {
        ranges_.push_back(v);
        counters_.push_back(cursors[v].range());
      } else if (cursors[v].lines() != nullptr && list_ == kNone) {
        list_ = v;
      } else {
        return;  // another list: item by item
      }
    }
    if (list_ == kNone && cursors.size() == 1 && counters_.front()->counts()) return;  // runs serve it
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
      slots_.push_back({v == list_ ? nullptr : cursors[v].range(), part, parts[i + 1].size()});
      part += parts[i + 1].size() + kSlack<char>;
      if (v == list_) {
        ++list_slots_;
      } else {
        range_room_ += kNumeralRoom;
      }
    }
    head_size_ = parts.front().size();
    enabled_ = true;
  }

  // Writes the items that follow the current one (while their lines are
  // ready), leaving the cursors at the last one written; false when none was.
  bool Emit(ChunkWriter& out) {
    if (!enabled_) return false;
    return list_ == kNone ? EmitItems<false>(out) : EmitItems<true>(out);
  }

 private:
  template <bool kLines>
  bool EmitItems(ChunkWriter& out) {
    ValueList::Reader* const reader = kLines ? cursors_[list_].lines() : nullptr;
    uint64_t left = UINT64_MAX;
    for (const size_t v : ranges_) left = std::min(left, cursors_[v].left());
    std::string_view ready;
    if constexpr (kLines) ready = reader->Ready();
    const char* const base = ready.data();
    const char* const end = base + ready.size();
    const char* p = base;
    const char* last = nullptr;
    size_t last_length = 0;
    uint64_t taken = 0;
    detail::LineFeeds feeds(base, end);
    const char* nl = kLines ? feeds.Next(p) : nullptr;
    auto put = [](char*& w, const char* text, size_t n) {
      detail::CopyShorter(w, text, n);
      w += n;
    };
    Counter* const lone = counters_.size() == 1 ? counters_.front() : nullptr;
    int lone_left = lone != nullptr ? lone->LastDigitSteps() : 0;
    int pending = 0;  // steps of the lone range's last digit not yet made in its buffer
    const char* digits = lone_left != 0 ? lone->LastDigits() : nullptr;
    const int move = lone != nullptr ? lone->LastDigitMove() : 0;
    // The lone range's text as its buffer holds it, and its last digit now.
    const char* lone_text = lone != nullptr ? lone->data() : nullptr;
    size_t lone_size = lone != nullptr ? lone->size() : 0;
    char last_digit = lone != nullptr ? lone_text[lone_size - 1] : 0;
    while ((!kLines || p != end) && taken < left && !out.stopped()) {
      size_t length = kLines ? static_cast<size_t>((nl != nullptr ? nl : end) - p) : 0;
      if (kLines && nl != nullptr && length != 0 && p[length - 1] == '\r') --length;
      if (length > ChunkWriter::kMaxRoom) break;  // a long line goes item by item
      const size_t room = (fixed_ + list_slots_ * length + range_room_) * repeat_;
      if (room > ChunkWriter::kMaxRoom) break;
      if (lone != nullptr) {
        // The lone range's last digit is kept here while it alone moves, so
        // its text is copied from a buffer that is not written item by item.
        if (pending < lone_left) {
          last_digit = digits[++pending * move];
        } else {
          if (pending != 0) lone->StepLast(pending);
          (void)lone->Step();
          pending = 0;
          lone_left = lone->LastDigitSteps();
          if (lone_left != 0) digits = lone->LastDigits();
          lone_text = lone->data();
          lone_size = lone->size();
          last_digit = lone_text[lone_size - 1];
        }
      } else {
        for (Counter* counter : counters_) (void)counter->Step();
      }
      // The next line is found between a counter's step and the copy of its
      // text, which would otherwise wait for the step's store.
      const char* const next = nl != nullptr ? nl + 1 : end;
      const char* const next_nl = kLines ? feeds.Next(next) : nullptr;
      char* const item = out.Room(room);
      char* w = item;
      put(w, parts_.data(), head_size_);
      for (const Slot& slot : slots_) {
        if (slot.counter == nullptr) {
          put(w, p, length);
        } else if (lone != nullptr) {
          put(w, lone_text, lone_size);
          w[-1] = last_digit;
        } else {
          put(w, slot.counter->data(), slot.counter->size());
        }
        if (slot.part_size != 0) put(w, slot.part, slot.part_size);
      }
      if (repeat_ > 1) {
        const size_t size = static_cast<size_t>(w - item);
        for (uint32_t copy = 1; copy < repeat_; ++copy) {
          std::memcpy(w, item, size);
          w += size;
        }
      }
      out.Commit(static_cast<size_t>(w - item));
      last = p;
      last_length = length;
      ++taken;
      p = next;
      nl = next_nl;
    }
    if (pending != 0) lone->StepLast(pending);
    if (taken == 0) return false;
    for (const size_t v : ranges_) cursors_[v].Skip(taken);
    if constexpr (kLines) {
      reader->Take(taken, static_cast<size_t>(last - base), last_length, static_cast<size_t>(p - base));
      cursors_[list_].Took(taken);
    }
    return true;
  }

  static constexpr size_t kNone = SIZE_MAX;

  struct Slot {
    const Counter* counter;  // nullptr: the line
    const char* part;        // the piece after the slot
    size_t part_size;
  };

  std::vector<Cursor>& cursors_;
  uint32_t repeat_;
  bool enabled_ = false;
  size_t list_ = kNone;
  std::vector<size_t> ranges_;
  std::vector<Counter*> counters_;  // the ranges' counters
  std::vector<Slot> slots_;
  std::string parts_;      // the separator and first piece, then the piece after each slot, each with kSlack after it
  size_t head_size_ = 0;   // the separator and first piece
  size_t fixed_ = 0;       // the parts' bytes
  size_t list_slots_ = 0;  // slots the list fills
  size_t range_room_ = 0;  // room for the ranges' slots
};

// Items above this many bytes are not rendered whole: they go to the writer
// piece by piece.
constexpr size_t kLargeItem = size_t{64} * 1024;

bool LargeItems(const Plan& plan, const std::vector<Cursor>& cursors) {
  uint64_t size = plan.separator.size();
  for (const std::string_view piece : plan.split.pieces) size += piece.size();
  for (const size_t v : plan.split.slots) {
    // A list's values are short or long alike; a range's at most 64 bytes.
    size += cursors[v].text().size() > 64 ? cursors[v].text().size() : 64;
  }
  return size > kLargeItem;
}

void PutPieceByPiece(const Plan& plan, const std::vector<Cursor>& cursors, ChunkWriter& out, bool separator) {
  if (separator) out.Put(plan.separator.data(), plan.separator.size(), Source::Exact);
  const std::vector<std::string_view>& pieces = plan.split.pieces;
  out.Put(pieces[0].data(), pieces[0].size(), Source::Exact);
  for (size_t i = 0; i < plan.split.slots.size() && !out.stopped(); ++i) {
    const std::string_view value = cursors[plan.split.slots[i]].text();
    out.Put(value.data(), value.size(), Source::Exact);
    out.Put(pieces[i + 1].data(), pieces[i + 1].size(), Source::Exact);
  }
}

std::optional<Refusal> Generate(const Request& r, ChunkWriter& out) {
  const Plan plan(r);
  std::vector<Cursor> cursors;
  cursors.reserve(r.variables.size());
  for (const Variable& v : r.variables) cursors.emplace_back(v);
  for (const Cursor& c : cursors) {
    if (c.empty()) return std::nullopt;
  }
  const uint32_t repeat = r.repeat;
  if (LargeItems(plan, cursors)) {
    bool first = true;
    do {
      for (uint32_t copy = 0; copy < repeat && !out.stopped(); ++copy) {
        PutPieceByPiece(plan, cursors, out, !first);
        first = false;
      }
    } while (!out.stopped() && Advance(r.combination, cursors, nullptr) != Moved::Nothing);
    return std::nullopt;
  }
  ItemRenderer item(plan, cursors);
  std::optional<Runs> runs;
  std::optional<Cycles> cycles;
  std::optional<DirectItems> direct;
  if (r.combination == Combination::Product) {
    runs.emplace(cursors.back(), cursors.size() - 1, repeat);
    if (cursors.size() > 1) cycles.emplace(cursors, item, repeat);
  }
  if (r.combination == Combination::Zip || cursors.size() == 1) direct.emplace(plan, cursors, repeat);
  out.Put(item.item().data(), item.item().size());
  for (uint32_t copy = 1; copy < repeat && !out.stopped(); ++copy) {
    out.Put(item.with_separator().data(), item.with_separator().size());
  }
  while (!out.stopped()) {
    if (direct && direct->Emit(out)) {
      item.Render();
      continue;
    }
    const Moved moved = Advance(r.combination, cursors, &item);
    if (moved == Moved::Nothing) break;
    if (runs && moved == Moved::More) {
      runs->Clear();
      if (cycles && cycles->Emit(out)) continue;
    }
    if (runs && runs->Emit(item, out)) continue;
    for (uint32_t copy = 0; copy < repeat && !out.stopped(); ++copy) {
      out.Put(item.with_separator().data(), item.with_separator().size());
    }
  }
  return std::nullopt;
}

// The refusal a streamed list met while the batch was written.
std::optional<Refusal> ListRefusal(const Request& r, const std::vector<const ValueList::Source*>& sources) {
  for (size_t i = 0; i < r.variables.size(); ++i) {
    const ValueList::Source* s = sources[i];
    if (s == nullptr) continue;
    if (s->bad_line != 0) return Refusal{Reason::ListNotUtf8, i, 0, s->bad_line, 0};
    if (s->long_line != 0) {
      return Refusal{Reason::ListLineTooLong, i, static_cast<int64_t>(s->max_line), s->long_line, 0};
    }
    if (s->too_large_line != 0) return Refusal{Reason::ListLineOutOfMemory, i, 0, s->too_large_line, 0};
    if (s->error != 0) return Refusal{Reason::ListUnreadable, i, 0, 0, s->error};
  }
  return std::nullopt;
}

using u128 = unsigned __int128;

uint64_t Saturate(u128 v) { return v > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(v); }

// UTF-16 units of well-formed UTF-8: one per character, two for four bytes.
uint64_t Utf16Units(std::string_view utf8) {
  uint64_t units = 0;
  for (const char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
  }
  return units;
}

struct ValueSums {
  u128 utf8 = 0;
  u128 utf16 = 0;
};

// Values first, first + step, ... up to `count` of them, in [lo, hi] (lo <=
// hi, both reached by a step from `first`): how many.
uint64_t StepsWithin(int64_t first, int64_t step, uint64_t count, int64_t lo, int64_t hi) {
  // Values first + k * step for k in [0, count).
  int64_t k_lo;
  int64_t k_hi;
  if (step > 0) {
    k_lo = lo <= first ? 0 : (lo - first + step - 1) / step;
    k_hi = hi < first ? -1 : (hi - first) / step;
  } else {
    const int64_t s = -step;
    k_lo = hi >= first ? 0 : (first - hi + s - 1) / s;
    k_hi = lo > first ? -1 : (first - lo) / s;
  }
  k_hi = std::min<int64_t>(k_hi, static_cast<int64_t>(count) - 1);
  return k_hi < k_lo ? 0 : static_cast<uint64_t>(k_hi - k_lo + 1);
}

// The lengths of the first `count` values of a range.
ValueSums RangeSums(const Variable& v, uint64_t count) {
  ValueSums sums;
  const int64_t step = (v.first <= v.last ? 1 : -1) * int64_t{v.step};
  const Numeral& n = v.numeral;
  if (!n.counts()) {
    // One value at a time; the text's bytes are ASCII (Roman) or 3-byte characters (Chinese).
    char text[kNumeralRoom];
    int64_t x = v.first;
    for (uint64_t k = 0; k < count; ++k, x += step) {
      const size_t bytes = WriteNumeral(n, static_cast<int32_t>(x), text);
      sums.utf8 += bytes;
      sums.utf16 += n.notation == Numeral::Notation::Chinese ? bytes / 3 : bytes;
    }
    return sums;
  }
  const int width = n.positional() ? std::clamp(v.width, 0, kMaxWidth) : 0;
  auto add = [&](int64_t lo, int64_t hi, int64_t length) {
    const uint64_t within = StepsWithin(v.first, step, count, lo, hi);
    const u128 total = static_cast<u128>(within) * static_cast<uint64_t>(std::max<int64_t>(length, width));
    sums.utf8 += total;
    sums.utf16 += total;
  };
  const int64_t radix = n.radix;
  if (n.notation == Numeral::Notation::Bijective) {
    for (int64_t low = 1, block = radix, len = 1; low <= INT32_MAX; low += block, block *= radix, ++len) {
      add(low, low + block - 1, len);
    }
    return sums;
  }
  for (int64_t low = 0, high = radix - 1, len = 1; low <= int64_t{INT32_MAX} + 1; ++len) {
    add(low, high, len);                               // non-negative values
    add(-high, std::min<int64_t>(-low, -1), len + 1);  // negative values carry a sign
    low = high + 1;
    high = high * radix + radix - 1;
  }
  return sums;
}

ValueSums ListSums(const Variable& v, uint64_t count) {
  ValueSums sums;
  ValueList::Reader reader(v.values);
  for (uint64_t k = 0; k < count; ++k) {
    const std::string_view value = reader.Next();
    sums.utf8 += value.size();
    sums.utf16 += Utf16Units(value);
  }
  return sums;
}

// Writes UTF-16 chunks of at most 32 Ki units, never ending on a high
// surrogate, from UTF-8 chunks that end at character boundaries.
class Utf16Chunks {
 public:
  explicit Utf16Chunks(const Utf16Sink& sink) : sink_(sink) {}

  bool Put(std::string_view utf8) {
    // Well-formed UTF-8 (the generator's output): ASCII is widened eight
    // bytes at a time, anything else decoded a character at a time.
    buf_.resize(utf8.size());
    char16_t* out = buf_.data();
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p != end) {
      uint64_t word;
      if (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080u) == 0)) {
        for (int k = 0; k < 8; ++k) out[k] = static_cast<char16_t>(p[k]);
        p += 8;
        out += 8;
        continue;
      }
      char32_t cp;
      const size_t n = DecodeUtf8(std::string_view(p, static_cast<size_t>(end - p)), &cp);
      assert(n != 0);
      p += n;
      if (cp >= 0x10000) {
        cp -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      } else {
        *out++ = static_cast<char16_t>(cp);
      }
    }
    std::u16string_view rest(buf_.data(), static_cast<size_t>(out - buf_.data()));
    while (!rest.empty()) {
      size_t cut = std::min(rest.size(), kChunk);
      if (cut < rest.size() && rest[cut - 1] >= 0xD800 && rest[cut - 1] <= 0xDBFF) --cut;
      if (!sink_(rest.substr(0, cut))) return false;
      rest.remove_prefix(cut);
    }
    return true;
  }

 private:
  static constexpr size_t kChunk = size_t{32} * 1024;
  const Utf16Sink& sink_;
  std::u16string buf_;
};

}  // namespace

std::optional<Refusal> Check(const Request& r) {
  auto refuse = [](Reason reason, size_t variable = 0, int64_t limit = 0) {
    return Refusal{reason, variable, limit, 0, 0};
  };
  if (r.templateText.empty() && r.templateUtf8.empty()) return refuse(Reason::NoTemplate);
  if (r.variables.empty()) return refuse(Reason::NoVariables);
  for (size_t i = 0; i < r.variables.size(); ++i) {
    const Variable& v = r.variables[i];
    for (size_t j = 0; j < i; ++j) {
      if (r.variables[j].name == v.name) return refuse(Reason::RepeatedName, i);
    }
    if (v.kind == Variable::Kind::List) {
      const bool may_stream = i == 0 || r.combination == Combination::Zip;
      if (v.values.streamed() && !may_stream) return refuse(Reason::NestedStreamedList, i);
      continue;
    }
    if (v.step == 0) return refuse(Reason::ZeroStep, i);
    if (v.width < 0 || v.width > kMaxWidth) return refuse(Reason::WidthOutOfRange, i);
    for (const int32_t bound : {v.first, v.last}) {
      if (bound < v.numeral.min()) return refuse(Reason::BoundOutOfRange, i, v.numeral.min());
      if (bound > v.numeral.max()) return refuse(Reason::BoundOutOfRange, i, v.numeral.max());
    }
  }
  if (r.repeat == 0) return refuse(Reason::ZeroRepeat);
  return std::nullopt;
}

uint64_t ValueCount(const Variable& v) {
  if (v.kind == Variable::Kind::List) return v.values.streamed() ? UINT64_MAX : v.values.size();
  if (v.step == 0) return 0;
  const int64_t span = v.first <= v.last ? int64_t{v.last} - v.first : int64_t{v.first} - v.last;
  return static_cast<uint64_t>(span) / v.step + 1;
}

namespace {

// Items before repeats.
uint64_t Combinations(const Request& r) {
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

}  // namespace

uint64_t ItemCount(const Request& r) {
  if (Check(r)) return 0;
  return Saturate(static_cast<u128>(Combinations(r)) * r.repeat);
}

std::vector<size_t> OccurrenceCounts(const Request& r) {
  if (Check(r)) return {};
  std::vector<size_t> counts(r.variables.size(), 0);
  const TemplateBytes bytes(r);
  for (const size_t v : SplitTemplate(bytes.view(), NamesOf(r)).slots) ++counts[v];
  return counts;
}

bool Contains(std::string_view text, std::string_view name) {
  bool found = false;
  detail::ForEachMatch(text, name, [&](size_t) { found = true; });
  return found;
}

ResultLengths LengthsOf(const Request& r) {
  if (Check(r)) return {};
  for (const Variable& v : r.variables) {
    if (v.kind == Variable::Kind::List && v.values.streamed()) return {UINT64_MAX, UINT64_MAX};
  }
  const uint64_t items = Combinations(r);
  if (items == 0) return {};
  const TemplateBytes bytes(r);
  const Split split = SplitTemplate(bytes.view(), NamesOf(r));
  std::vector<size_t> occurrences(r.variables.size(), 0);
  for (const size_t v : split.slots) ++occurrences[v];
  ValueSums total;
  const u128 n = items;
  for (const std::string_view piece : split.pieces) {
    total.utf8 += n * piece.size();
    total.utf16 += n * Utf16Units(piece);
  }
  for (size_t i = 0; i < r.variables.size(); ++i) {
    if (occurrences[i] == 0) continue;
    const Variable& v = r.variables[i];
    // In a product each value comes items / count times; in a zip the first
    // `items` values come once.
    const uint64_t count = r.combination == Combination::Zip ? items : ValueCount(v);
    const u128 times = r.combination == Combination::Zip ? 1 : items / count;
    const ValueSums sums = v.kind == Variable::Kind::List ? ListSums(v, count) : RangeSums(v, count);
    total.utf8 += sums.utf8 * times * occurrences[i];
    total.utf16 += sums.utf16 * times * occurrences[i];
  }
  const std::string separator = Utf8FromUtf16(r.separator);
  const u128 copies = n * r.repeat;
  const u128 separators = copies - 1;
  auto finish = [&](u128 item_total, uint64_t separator_size) {
    // Both factors are far below 2^64; the product can pass 2^128 only in theory.
    if (item_total != 0 && r.repeat > (~u128{0} / 2) / item_total) return UINT64_MAX;
    return Saturate(item_total * r.repeat + separators * separator_size);
  };
  return {finish(total.utf8, separator.size()), finish(total.utf16, Utf16Units(separator))};
}

uint64_t LargestFittingCount(const Request& request, const LengthsFit& fits) {
  if (Check(request) || request.variables.size() != 1 || request.variables[0].kind != Variable::Kind::Range) return 0;
  Request head = request;
  Variable& v = head.variables[0];
  const int64_t step = (v.first <= v.last ? 1 : -1) * int64_t{v.step};
  // The first `count` values of the range.
  auto fitsCount = [&](uint64_t count) {
    v.last = static_cast<int32_t>(v.first + step * static_cast<int64_t>(count - 1));
    const ResultLengths lengths = LengthsOf(head);
    return fits(lengths.utf16, lengths.utf8);
  };
  // Lengths grow with the count: the largest count that fits, by bisection.
  uint64_t lo = 0;
  uint64_t hi = ValueCount(request.variables[0]);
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

namespace {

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

}  // namespace

std::variant<std::u16string, Refusal> GenerateUtf16(const Request& r) {
  if (std::optional<Refusal> refusal = Check(r)) return *refusal;
  bool streamed = false;
  for (const Variable& v : r.variables) streamed = streamed || (v.kind == Variable::Kind::List && v.values.streamed());
  const uint64_t length = streamed ? 0 : LengthsOf(r).utf16;  // a streamed list's is not known
  std::u16string result;
  try {
    if (length > result.max_size()) throw std::bad_alloc();
    result.reserve(static_cast<size_t>(length));
    PrefaultForWriting(result.data(), static_cast<size_t>(length) * sizeof(char16_t));
  } catch (const std::bad_alloc&) {
    return Refusal{Reason::TooLarge};
  } catch (const std::length_error&) {
    return Refusal{Reason::TooLarge};
  }
  if (std::optional<Refusal> refusal = StreamUtf16(r, [&](std::u16string_view chunk) {
        result += chunk;
        return true;
      })) {
    return *refusal;
  }
  return result;
}

std::optional<Refusal> StreamUtf8(const Request& r, const Utf8Sink& sink) {
  if (std::optional<Refusal> refusal = Check(r)) return refusal;
  std::vector<const ValueList::Source*> sources;
  for (const Variable& v : r.variables) sources.push_back(v.kind == Variable::Kind::List ? v.values.source() : nullptr);
  ChunkWriter out(sink);
  (void)Generate(r, out);
  std::optional<Refusal> refusal = ListRefusal(r, sources);
  // A batch cut short by its list keeps what the sink has not received.
  if (!refusal) out.Flush();
  return refusal;
}

std::optional<Refusal> StreamUtf16(const Request& r, const Utf16Sink& sink) {
  Utf16Chunks chunks(sink);
  return StreamUtf8(r, [&](std::string_view utf8) { return chunks.Put(utf8); });
}

}  // namespace plenwick
