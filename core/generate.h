// Batch generation: one copy of a template per value of a variable, or per
// combination of the values of several, every variable replaced by its
// current value, the copies joined by a separator. The window and the
// command line both build a Request and hand it to Stream; this is the
// only generator.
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
// Refusals (Check; on refusal nothing is generated), first match wins: an
// empty template (both forms); no variables; a name that repeats an earlier
// one; a step of 0; a width outside 0..50; a bound outside its numeral's
// values (letter codes 1.., Roman 1..3999); a repeat of 0; a streamed list
// that is neither the first variable of a product nor zipped.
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

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/numeral.h"
#include "core/sequence.h"

namespace plenwick {

inline constexpr int32_t kMaxWidth = 50;
// The longest line a streamed list may have, in bytes without its line
// break: the longest item a 32-bit length can hold. A longer line (an
// endless one, such as /dev/zero's) is refused when reading passes it,
// instead of filling memory.
inline constexpr size_t kMaxListLineBytes = 2147483647;

// Reads up to `capacity` bytes into `buffer`: the count read, 0 at the end,
// or a negative errno value on failure.
using ReadBytes = std::function<int64_t(char* buffer, size_t capacity)>;

// The values of a list, read in order: values added one by one are kept one
// after another as UTF-8; the lines of a text are read where they are, so a
// long list costs its bytes and nothing more; lines from a reader are read in
// pieces into one buffer that is reused, so the list costs that buffer.
class ValueList {
 public:
  // Unpaired surrogates become U+FFFD. Not for a list of lines.
  void Add(std::u16string_view value);
  // Appends bytes that are well-formed UTF-8; returns false, adding nothing,
  // for any others. Not for a list of lines.
  [[nodiscard]] bool AddUtf8(std::string_view value);

  // The lines of a UTF-8 text, one value each: a line ends at LF or CR LF, a
  // final line break ends the last line instead of starting an empty one,
  // and an empty text has no lines. The list views the text, which must
  // outlive it and every copy of it.
  // Example: "a\r\n\nb\n" gives "a", "", "b".
  struct FromLinesOutcome;
  [[nodiscard]] static FromLinesOutcome FromLines(std::string_view text);

  // The lines of the bytes `read` gives, by the rules of FromLines, read as
  // they are needed. Its number of values is not known ahead, and it can be
  // walked once: all copies share the reader. A line that is not UTF-8, one
  // longer than `max_line` bytes, one that does not fit in memory, or a
  // failed read ends the generation with a refusal (ListNotUtf8,
  // ListLineTooLong, ListLineOutOfMemory, ListUnreadable); the chunk not yet
  // handed to the sink (up to 256 KiB of the items before) is dropped, so a
  // short batch writes nothing.
  [[nodiscard]] static ValueList Streamed(ReadBytes read, size_t max_line = kMaxListLineBytes);

  [[nodiscard]] bool streamed() const { return source_ != nullptr; }
  // The number of values; not for a streamed list.
  [[nodiscard]] size_t size() const { return count_; }

  // Reads the values in order, from the first.
  class Reader {
   public:
    explicit Reader(const ValueList& list);
    // Whether another value follows the one Next gave last.
    bool HasNext();
    // The next value; only while HasNext. Valid until the next call.
    std::string_view Next();
    // A streamed list's value Next gave last, wherever the buffer moved it.
    [[nodiscard]] std::string_view Current() const;
    // A streamed list's lines after the one Next gave last that are read and
    // checked, whole (the last without its line break at the end of the
    // input); valid until the next call. Take moves past `count` of them, as
    // Next would: the last one taken starts at `at` within them and is
    // `length` bytes long, and the one after it starts at `after`.
    [[nodiscard]] std::string_view Ready() const;
    void Take(uint64_t count, size_t at, size_t length, size_t after);

   private:
    const ValueList* list_;
    size_t at_ = 0;     // where the next value starts
    size_t index_ = 0;  // the next value's number
  };

  struct Source;  // a streamed list's reader and buffer
  [[nodiscard]] const Source* source() const { return source_.get(); }

 private:
  std::string bytes_;         // added values
  std::vector<size_t> ends_;  // where each added value ends
  std::string_view lines_;    // the text of FromLines
  size_t count_ = 0;
  std::shared_ptr<Source> source_;
};

struct ValueList::FromLinesOutcome {
  ValueList list;
  size_t badLine = 0;  // the first line, counted from 1, that is not well-formed UTF-8; 0: none
};

struct Variable {
  enum class Kind { Range, List };

  std::u16string name;
  Kind kind = Kind::Range;
  int32_t first = 0;  // ranges: the bounds, as values (letter codes: A = 1)
  int32_t last = 0;
  uint32_t step = 1;
  Numeral numeral = kDecimal;
  int32_t width = 0;             // positional numerals only
  bool zerosBeforeSign = false;  // "00-7" instead of "-007"
  ValueList values;              // lists only

  [[nodiscard]] static Variable Numbers(std::u16string name, int32_t first, int32_t last, uint32_t step = 1,
                                        int32_t width = 0, Numeral numeral = kDecimal);
  [[nodiscard]] static Variable Letters(std::u16string name, int32_t first, int32_t last, uint32_t step = 1,
                                        LetterCase letter_case = LetterCase::Capitals);
  [[nodiscard]] static Variable List(std::u16string name, ValueList values);
};

enum class Combination { Product, Zip };

struct Request {
  std::u16string templateText;
  // The template as well-formed UTF-8 instead, for templates read from files:
  // used in place, never copied. When not empty, templateText is not read.
  // Must outlive every call.
  std::string_view templateUtf8;
  std::vector<Variable> variables;
  Combination combination = Combination::Product;
  std::u16string separator = u"\n";
  uint32_t repeat = 1;
};

// Why a request is not generated. The front ends write their own text for
// each reason; `variable` names the variable concerned, where one is.
struct Refusal {
  enum class Reason {
    // The window's form (form.h), in the order it checks them.
    NoTemplate,
    NoStart,
    NoEnd,
    NoWidth,  // padding asked with no width given: refused without a message
    StartOutOfRange,
    EndOutOfRange,
    // The request.
    NoVariables,
    RepeatedName,
    ZeroStep,
    WidthOutOfRange,
    BoundOutOfRange,
    ZeroRepeat,
    NestedStreamedList,
    // While generating: a streamed list's line is not UTF-8, is longer than
    // the list's bound (`limit`), does not fit in memory, or reading failed.
    ListNotUtf8,
    ListLineTooLong,
    ListLineOutOfMemory,
    ListUnreadable,
    // A result to be held whole does not fit in memory.
    TooLarge,
  };
  Reason reason = Reason::NoTemplate;
  size_t variable = 0;
  int64_t limit = 0;  // Start/EndOutOfRange, BoundOutOfRange: the value passed (the smallest or largest);
                      // ListLineTooLong: the longest line allowed, in bytes
  uint64_t line = 0;  // ListNotUtf8, ListLineTooLong, ListLineOutOfMemory: the line, counted from 1
  int error = 0;      // ListUnreadable: the errno value

  friend bool operator==(const Refusal&, const Refusal&) = default;
};

// The refusal the request meets, or nullopt when it generates.
[[nodiscard]] std::optional<Refusal> Check(const Request& request);

// Number of values a variable runs over; for a streamed list, UINT64_MAX
// (not known ahead).
[[nodiscard]] uint64_t ValueCount(const Variable& variable);

// Number of items the request yields, repeats included, saturating at
// UINT64_MAX; 0 when refused. With a streamed list, an upper bound.
[[nodiscard]] uint64_t ItemCount(const Request& request);

// For every variable, how many places of the template it fills under the
// splitting rule above (0: the name never occurs, or only inside a longer
// name's match). Empty when refused.
[[nodiscard]] std::vector<size_t> OccurrenceCounts(const Request& request);

// Whether `name` occurs in `text` (both UTF-8), in time linear in the text's
// length whatever the name. An empty name occurs nowhere.
[[nodiscard]] bool Contains(std::string_view text, std::string_view name);

// The exact length of the result in UTF-8 bytes and in UTF-16 units,
// computed without building it; saturates at UINT64_MAX. Ranges of
// positional and bijective numerals take a few steps per length of value;
// Roman and Chinese ranges and lists take a step per value. {0, 0} when
// refused; UINT64_MAX for both with a streamed list.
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

}  // namespace plenwick
