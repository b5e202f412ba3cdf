// A range's current value as text, right-aligned in a fixed buffer and
// stepped in place.
//
// Positional and bijective numerals move by adding or subtracting the
// step's digits in place, so a value is written from scratch only when a run
// crosses zero or a letter code changes length; Roman and Chinese numerals
// are written afresh at every step (Chinese ones from the last group of four
// digits on, while the groups above stay).
//
// Invariant: for positional numerals every unit left of the magnitude holds
// the zero digit (the sign is written over one of them and taken back before
// the next step), so a padded value is a wider view of the same buffer.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/internal/short_copy.h"
#include "core/numeral.h"
#include "core/request.h"

namespace plenwick::internal {

// A step's result when the text's length changed.
constexpr int kResized = -1;

// A range's value as text, stepped in place.
class Counter {
 public:
  explicit Counter(const Variable& v)
      : numeral_(v.numeral),
        counts_(v.numeral.counts()),
        bijective_(v.numeral.notation == Numeral::Notation::Bijective),
        radix_(counts_ ? v.numeral.digits->radix() : 10),
        width_(v.numeral.positional() ? std::clamp(v.width, 0, kMaxWidth) : 0),
        sign_first_(!v.zerosBeforeSign),
        direction_(v.first <= v.last ? 1 : -1),
        step_(v.step) {
    if (counts_) {
      digit_ = v.numeral.digits->characters().data();
      value_of_ = v.numeral.digits->values();
      zero_ = digit_[0];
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
      buf_[sign] = zero_;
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
    std::memset(buf_, zero_, kCap);  // the zeros padding views
    char text[kNumeralRoom];
    const size_t n = WriteNumeral(numeral_, static_cast<int32_t>(value), text);
    // A counting numeral keeps its magnitude apart from the sign.
    const size_t skip = negative_ ? 1 : 0;
    length_ = static_cast<int>(n - skip);
    std::memcpy(buf_ + kCap - length_, text + skip, static_cast<size_t>(length_));
    if (negative_) buf_[SignAt()] = '-';
  }

  // The value of a digit character, from the numeral's alphabet.
  int Index(char c) const { return value_of_[static_cast<unsigned char>(c)]; }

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
      while (length_ > 1 && buf_[kCap - length_] == zero_) --length_;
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
  const char* digit_ = nullptr;       // value -> digit character
  const int8_t* value_of_ = nullptr;  // digit character -> value
  char zero_ = '0';                   // the digit of value 0 (positional), which pads
  int64_t value_ = 0;
  bool negative_ = false;
  int length_ = 0;                      // of the magnitude (counting numerals) or of the text
  char buf_[kCap + kSlack<char>] = {};  // the text in the first kCap; the slack for CopyShort
};

}  // namespace plenwick::internal
