// The decimal number reader behind every place that reads one: range bounds,
// the padding width, the command line's numbers.
//
// ScanDecimal reads as the C library's base-10 conversion (strtol) does:
// leading ASCII white space is skipped, an optional '+' or '-' is taken,
// then ASCII digits; reading stops at the first other unit. The magnitude
// stops growing once it is past the 32-bit range of either sign, so a number
// of any length is read without overflow and still reported as out of range.
// Callers that want a stricter form (digits only, the whole text) check
// `digits` and `end` against the text.
//
// Example:
//   ScanDecimal(u"  -12abc")  -> {value -12, digits 2, end 5}
//   ScanDecimal("+")          -> {value 0, digits 0, end 0}
//   ScanDecimal("99999999999").Clamped() -> 2147483647, Fits32() false
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plenwick {

struct DecimalScan {
  int64_t value = 0;  // signed; its magnitude never exceeds 2^31 + 1
  size_t digits = 0;  // the digits read; 0: no number (the text reads as 0)
  size_t end = 0;     // where reading stopped; 0 when there is no number

  // Whether the number lies within -2147483648..2147483647.
  [[nodiscard]] bool Fits32() const { return value >= INT32_MIN && value <= INT32_MAX; }
  // The number, saturated to the 32-bit range.
  [[nodiscard]] int32_t Clamped() const {
    return static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
  }
};

[[nodiscard]] DecimalScan ScanDecimal(std::string_view text);
[[nodiscard]] DecimalScan ScanDecimal(std::u16string_view text);

}  // namespace plenwick
