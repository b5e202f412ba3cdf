#include "core/lengths.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/internal/split.h"
#include "core/utf.h"

namespace plenwick {
namespace {

using internal::NamesOf;
using internal::Split;
using internal::SplitTemplate;
using internal::TemplateBytes;

using u128 = unsigned __int128;

uint64_t Saturate(u128 v) { return v > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(v); }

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
    // One value at a time, each text measured.
    char text[kNumeralRoom];
    int64_t x = v.first;
    for (uint64_t k = 0; k < count; ++k, x += step) {
      const std::string_view written(text, WriteNumeral(n, static_cast<int32_t>(x), text));
      sums.utf8 += written.size();
      sums.utf16 += Utf16Length(written);
    }
    return sums;
  }
  // Digits are ASCII (Alphabet): as many units as bytes.
  const int width = n.positional() ? std::clamp(v.width, 0, kMaxWidth) : 0;
  auto add = [&](int64_t lo, int64_t hi, int64_t length) {
    const uint64_t within = StepsWithin(v.first, step, count, lo, hi);
    const u128 total = static_cast<u128>(within) * static_cast<uint64_t>(std::max<int64_t>(length, width));
    sums.utf8 += total;
    sums.utf16 += total;
  };
  const int64_t radix = n.digits->radix();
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
    sums.utf16 += Utf16Length(value);
  }
  return sums;
}

// Items before repeats.
uint64_t Combinations(const Request& r) {
  uint64_t total = r.combination == Combination::Zip ? UINT64_MAX : 1;
  for (const Variable& v : r.variables) {
    if (v.FollowsColumn()) continue;  // moves with its table's first column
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

uint64_t ValueCount(const Variable& v) {
  if (v.kind == Variable::Kind::List) return v.values.streamed() ? UINT64_MAX : v.values.size();
  if (v.kind == Variable::Kind::Column) return v.table->streamed() ? UINT64_MAX : v.table->rows();
  if (v.step == 0) return 0;
  const int64_t span = v.first <= v.last ? int64_t{v.last} - v.first : int64_t{v.first} - v.last;
  return static_cast<uint64_t>(span) / v.step + 1;
}

uint64_t ItemCount(const Request& r) {
  if (Check(r)) return 0;
  return Saturate(static_cast<u128>(Combinations(r)) * r.repeat);
}

ResultLengths LengthsOf(const Request& r) {
  if (Check(r)) return {};
  for (const Variable& v : r.variables) {
    // A table's fields are not summed: its lengths are not known ahead.
    if (v.Streamed() || v.kind == Variable::Kind::Column) return {UINT64_MAX, UINT64_MAX};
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
    total.utf16 += n * Utf16Length(piece);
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
  return {finish(total.utf8, separator.size()), finish(total.utf16, Utf16Length(separator))};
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

}  // namespace plenwick
