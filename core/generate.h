// Generation: one copy of a template per value of a variable, or per
// combination of the values of several, every variable replaced by its
// current value, the copies joined by a separator. The window and the
// command line both build a Request (request.h) and hand it to StreamUtf8,
// StreamUtf16 or GenerateUtf16; this is the only generator.
//
// Rules a caller relies on:
//   - A variable runs over a range of values written in a numeral
//     (numeral.h: decimal, hexadecimal, octal, binary, letter codes, Roman,
//     Chinese), or over a list of texts, taken in order.
//   - A range runs from `first` toward `last`, up or down, taking every
//     `step`-th value (step 1 .. 4294967295). `last` is written only when a
//     step lands on it and nothing past it ever is: 1..10 step 3 gives
//     1 4 7 10, 1..9 step 3 gives 1 4 7, 9..1 step 3 gives 9 6 3. No run
//     wraps at the ends of the 32-bit range.
//   - Positional numerals are padded with zeros to `width` units, sign
//     included: after the sign as printf's "%0*d" pads (width 3: -05, 007,
//     1234), or, with zerosBeforeSign, in front of it ("-7" to 4: "00-7").
//     Width 0 or 1 pads nothing; other numerals are never padded.
//   - Combination::Product runs the variables as nested loops, the first
//     varying slowest; Combination::Zip advances them together and stops with
//     the shortest. A variable without values makes an empty batch.
//   - Every item is written `repeat` times in a row, each copy an item of its
//     own (joined by the separator like any other).
//   - The template is split once, left to right, at non-overlapping,
//     case-sensitive occurrences of the names, on whole characters; where
//     several names start at one place the longest wins. Inserted values are
//     never searched. An empty name occurs nowhere. Finding the names takes
//     time linear in the template's length whatever the names.
//   - Unpaired surrogates in any text read as U+FFFD before anything else, so
//     a name never matches half of a pair and every text converts on its own.
//   - Items are joined by `separator` exactly as given; nothing follows the
//     last item.
//
// Refusals: Check (request.h); on refusal nothing is generated.
//
// Example:
//   Request r;
//   r.templateText = u"{r}{c}";
//   r.variables = {Variable::Letters(u"{r}", 1, 2), Variable::Numbers(u"{c}", 255, 256, 1, 0, kHex)};
//   r.separator = u" ";
//   StreamUtf8(r, sink)  // the sink receives "Aff A100 Bff B100"
//
// Memory does not grow with the number of items: a range costs its counter,
// a list held in memory its bytes, a streamed list its buffer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/lengths.h"
#include "core/request.h"
#include "core/template_split.h"
#include "core/value_list.h"

namespace plenwick {

// The whole result as UTF-16, allocated once at its exact length; a result
// that cannot be allocated is refused (TooLarge).
[[nodiscard]] std::variant<std::u16string, Refusal> GenerateUtf16(const Request& request);

// The generation as a stream. The sink receives the result in order, in
// chunks of at most 256 KiB that each end at a character boundary (no UTF-8
// sequence or surrogate pair is split between chunks), in memory that does
// not grow with the number of items. A sink returns false to stop early.
// Returns the refusal, if any: one of Check's before anything reaches the
// sink, or one met by a streamed list on the way.
using Utf8Sink = std::function<bool(std::string_view chunk)>;
using Utf16Sink = std::function<bool(std::u16string_view chunk)>;
[[nodiscard]] std::optional<Refusal> StreamUtf8(const Request& request, const Utf8Sink& sink);
[[nodiscard]] std::optional<Refusal> StreamUtf16(const Request& request, const Utf16Sink& sink);

// Each item on its own, for a file per item: `each` receives, for every item
// in order, its text (UTF-8; empty unless `withText`), the text of
// `nameTemplate` (UTF-8) with the same variables replaced by the same values
// under the same rules, and each variable's value (by its index in the
// request). Repeats are not made: every item comes once. Returns false to
// stop. Refusals as StreamUtf8's. Memory does not grow with the items.
// Example: the template "Dear {n}", the name template "{n}.txt" and
// {n}=1..2 give ("Dear 1", "1.txt", {"1"}) and ("Dear 2", "2.txt", {"2"}).
struct EachItem {
  std::string_view text;
  std::string_view name;
  const std::vector<std::string_view>& values;
};
using EachSink = std::function<bool(const EachItem& item)>;
[[nodiscard]] std::optional<Refusal> StreamEach(const Request& request, std::string_view nameTemplate, bool withText,
                                                const EachSink& each);

}  // namespace plenwick
