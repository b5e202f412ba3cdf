/*
 * Converts between the text of range bounds and the values the generator counts over, and supplies
 * the zero padding and ASCII case mapping applied to written values. Digits go through
 * ScanDecimal; letter codes are read here and written by NumeralText.
 */
#include "core/sequence.h"

#include "core/ascii.h"
#include "core/decimal.h"
#include "core/numeral.h"

namespace plenwick {
namespace {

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
  if (kind == ValueKind::Letters) return value < 1 ? std::u16string() : NumeralText(kLetterCodes, value);
  return NumeralText(kDecimal, value);
}

void PadWithZeros(std::u16string& text, int32_t width) {
  if (width > 0 && text.size() < static_cast<size_t>(width)) {
    // The zeros go before any sign, so "-7" padded to 4 gives "00-7".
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
