#include "core/sequence.h"

#include <algorithm>

#include "core/ascii.h"
#include "core/decimal.h"

namespace plenwick {
namespace {

constexpr char16_t kLetterTable[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::optional<int32_t> LettersValue(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t sum = 0;
  for (char16_t c : text) {
    int digit;
    if (IsAsciiUpper(c)) {
      digit = c - u'A' + 1;
    } else if (IsAsciiLower(c)) {
      digit = c - u'a' + 1;
    } else {
      return std::nullopt;
    }
    // Digits are 1..26, so the sum only grows: once past the range it stays out.
    sum = sum * 26 + digit;
    if (sum > kMaxValue) return std::nullopt;
  }
  return static_cast<int32_t>(sum);
}

}  // namespace

std::optional<int32_t> ValueFromText(std::u16string_view text, ValueKind kind) {
  if (kind == ValueKind::Letters) return LettersValue(text);
  return ScanDecimal(text).Clamped();
}

bool DigitsClamped(std::u16string_view text) { return !ScanDecimal(text).Fits32(); }

std::u16string TextFromValue(int32_t value, ValueKind kind) {
  std::u16string text;
  if (kind == ValueKind::Letters) {
    if (value < 1) return text;
    int32_t v = value;
    while ((v - 1) / 26 != 0) {
      int32_t q = v / 26;
      const int32_t r = v % 26;
      if (r != 0) {
        text.push_back(kLetterTable[r - 1]);
      } else {
        text.push_back(u'Z');
        --q;
      }
      v = q;
    }
    text.push_back(kLetterTable[(v - 1) % 26]);
    std::reverse(text.begin(), text.end());
    return text;
  }
  // Work on the magnitude in 64 bits so -2147483648 needs no special case.
  int64_t magnitude = value;
  if (magnitude < 0) magnitude = -magnitude;
  do {
    text.push_back(static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) text.push_back(u'-');
  std::reverse(text.begin(), text.end());
  return text;
}

void PadWithZeros(std::u16string& text, int32_t width) {
  if (width > 0 && text.size() < static_cast<size_t>(width)) {
    text.insert(size_t{0}, static_cast<size_t>(width) - text.size(), u'0');
  }
}

std::u16string ToAsciiUpper(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (IsAsciiLower(c)) c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

std::u16string ToAsciiLower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (IsAsciiUpper(c)) c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

}  // namespace plenwick
