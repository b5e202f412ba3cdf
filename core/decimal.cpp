/*
 * Reads a leading decimal number from 8- or 16-bit text through one template, so both overloads
 * share the same rules.
 */
#include "core/decimal.h"

#include <algorithm>

#include "core/ascii.h"

namespace plenwick {
namespace {

template <typename Unit>
DecimalScan Scan(std::basic_string_view<Unit> text) {
  size_t i = 0;
  while (i < text.size() && IsAsciiSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == Unit('+') || text[i] == Unit('-'))) negative = text[i++] == Unit('-');
  // kCap is 2^31 + 1: "-2147483648" reads exactly, a longer number stays past both signs' range,
  // and the product never overflows int64. Example: "99999999999" stops at 2147483649.
  constexpr int64_t kCap = int64_t{INT32_MAX} + 2;
  DecimalScan scan;
  int64_t magnitude = 0;
  for (; i < text.size() && IsAsciiDigit(text[i]); ++i, ++scan.digits) {
    magnitude = std::min(magnitude * 10 + (text[i] - Unit('0')), kCap);
  }
  // Without digits, value and end stay 0, even after blanks or a sign.
  if (scan.digits == 0) return scan;
  scan.value = negative ? -magnitude : magnitude;
  scan.end = i;
  return scan;
}

}  // namespace

DecimalScan ScanDecimal(std::string_view text) { return Scan(text); }
DecimalScan ScanDecimal(std::u16string_view text) { return Scan(text); }

}  // namespace plenwick
