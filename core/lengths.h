// Counts and lengths of a request's result, computed without generating it.
#pragma once

#include <cstdint>
#include <functional>

#include "core/request.h"

namespace plenwick {

// Number of values a variable runs over (a table's column: its rows); for a
// streamed list or table, UINT64_MAX (not known ahead).
[[nodiscard]] uint64_t ValueCount(const Variable& variable);

// Number of items the request yields, repeats included, saturating at
// UINT64_MAX; 0 when refused. With a streamed list, an upper bound.
[[nodiscard]] uint64_t ItemCount(const Request& request);
// The exact length of the result in UTF-8 bytes and in UTF-16 units,
// computed without building it; saturates at UINT64_MAX. Ranges of
// positional and bijective numerals take a few steps per length of value;
// Roman and Chinese ranges and lists take a step per value. {0, 0} when
// refused; UINT64_MAX for both with a streamed list or with a table.
struct ResultLengths {
  uint64_t utf8 = 0;
  uint64_t utf16 = 0;
};
[[nodiscard]] ResultLengths LengthsOf(const Request& request);

// For a request of one range: the largest count of its first values whose
// result passes `fits` (lengths in UTF-8 bytes and UTF-16 units); `fits` must
// hold for every shorter result wherever it holds for a longer one. At most
// the request's own count; 0 when refused or when one item does not fit.
// Takes a logarithmic number of length computations.
// Example: "No.{n}", 1..100, separator CR LF, fits = units <= 22 -> 4.
using LengthsFit = std::function<bool(uint64_t units, uint64_t utf8Bytes)>;
[[nodiscard]] uint64_t LargestFittingCount(const Request& request, const LengthsFit& fits);

}  // namespace plenwick
