// Pieces of the form exchange that are plain logic.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace plenwick::ui {

// Reads an integer from the first 63 characters of a field's text in the
// manner of "%d": leading white space skipped, an optional sign, then
// digits; anything after the number is ignored. nullopt when no number can
// be read. Magnitudes beyond 32 bits saturate to INT32_MIN / INT32_MAX, so
// a range check still rejects them.
// Example: u"  -12abc" -> -12; u"+" -> nullopt; u"" -> nullopt.
[[nodiscard]] std::optional<int32_t> ScanInteger(std::u16string_view text);

}  // namespace plenwick::ui
