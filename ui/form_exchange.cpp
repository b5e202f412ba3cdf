/*
 * Turns a field's leading decimal text into a 32-bit integer, or nullopt when it holds no digits.
 */
#include "ui/form_exchange.h"

#include "core/decimal.h"

namespace plenwick::ui {

std::optional<int32_t> ScanInteger(std::u16string_view text) {
  const DecimalScan number = ScanDecimal(text.substr(0, 63));
  // A count of zero digits is the only case treated as unreadable text.
  if (number.digits == 0) return std::nullopt;
  return number.Clamped();
}

}  // namespace plenwick::ui
