// Batches over several variables: one copy of a template per combination of
// the variables' values, every variable replaced by its current value, the
// copies joined by a separator and streamed as UTF-8.
//
// Rules a caller relies on:
//   - A variable takes its values from a number range (-2147483648 ..
//     2147483647), a letter-code range (codes 1 .. 2147483647, the bijective
//     base 26 of sequence.h, in capitals or small letters) or a list of texts,
//     taken in order.
//   - A range runs from `first` toward `last`, up or down, taking every
//     `step`-th value (step 1 .. 4294967295). `last` is written only when a
//     step lands on it and nothing past it ever is: 1..10 step 3 gives
//     1 4 7 10, 1..9 step 3 gives 1 4 7, 9..1 step 3 gives 9 6 3. No run
//     wraps at the ends of the 32-bit range.
//   - Numbers are padded as printf's "%0*d" pads: zeros after the sign until
//     the text, sign included, is `width` units wide (width 3: -05, 007,
//     1234). Width 0 or 1 pads nothing.
//   - Combination::Product runs the variables as nested loops, the first
//     varying slowest; Combination::Zip advances them together and stops with
//     the shortest. A variable without values makes an empty batch.
//   - The template is split once, left to right, at non-overlapping,
//     case-sensitive occurrences of the names; where several names start at
//     one place the longest wins. Inserted values are never searched.
//   - Unpaired surrogates in any text read as U+FFFD before anything else, so
//     a name never matches half of a pair and every text converts to UTF-8 on
//     its own.
//   - Items are joined by `separator` exactly as given; nothing follows the
//     last item.
//
// Refusals (CheckMultiRequest; on refusal nothing is generated), first match
// wins: an empty template (both forms); no variables; a variable whose name is empty or
// repeats an earlier one; a step of 0; a width outside 0..50; a letter bound
// outside 1..2147483647.
//
// Example:
//   MultiRequest r;
//   r.templateText = u"{r}{c}";
//   r.variables = {Variable::Letters(u"{r}", 1, 2), Variable::Numbers(u"{c}", 1, 2)};
//   r.separator = u" ";
//   StreamMultiBatchUtf8(r, sink)  // the sink receives "A1 A2 B1 B2"
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch.h"
#include "core/sequence.h"

namespace plenwick {

// The values of a list, read in order: values added one by one are kept one
// after another as UTF-8, the form they are written in; the lines of a text
// are read where they are, so a long list costs its bytes and nothing more.
class ValueList {
 public:
  // Unpaired surrogates become U+FFFD. Not for a list made by FromLines.
  void Add(std::u16string_view value);
  // Appends bytes that are well-formed UTF-8; returns false, adding nothing,
  // for any others. Not for a list made by FromLines.
  [[nodiscard]] bool AddUtf8(std::string_view value);

  // The lines of a UTF-8 text, one value each: a line ends at LF or CR LF, a
  // final line break ends the last line instead of starting an empty one,
  // and an empty text has no lines. The list views the text, which must
  // outlive it and every copy of it.
  // Example: "a\r\n\nb\n" gives "a", "", "b".
  struct FromLinesOutcome;
  [[nodiscard]] static FromLinesOutcome FromLines(std::string_view text);

  [[nodiscard]] size_t size() const { return count_; }

  // Reads the values in order, from the first.
  class Reader {
   public:
    explicit Reader(const ValueList& list) : list_(&list) {}
    // The next value; only while values are left.
    std::string_view Next();

   private:
    const ValueList* list_;
    size_t at_ = 0;     // where the next value starts
    size_t index_ = 0;  // the next value's number
  };

 private:
  std::string bytes_;         // added values
  std::vector<size_t> ends_;  // where each added value ends
  std::string_view lines_;    // the text of FromLines
  size_t count_ = 0;
};

struct Variable {
  enum class Kind { Numbers, Letters, List };

  std::u16string name;
  Kind kind = Kind::Numbers;
  int32_t first = 0;  // ranges: the bounds (letter codes as values, A = 1)
  int32_t last = 0;
  uint32_t step = 1;
  int32_t width = 0;                             // numbers only
  LetterCase letterCase = LetterCase::Capitals;  // letters only
  ValueList values;                              // lists only

  [[nodiscard]] static Variable Numbers(std::u16string name, int32_t first, int32_t last, uint32_t step = 1,
                                        int32_t width = 0);
  [[nodiscard]] static Variable Letters(std::u16string name, int32_t first, int32_t last, uint32_t step = 1,
                                        LetterCase letter_case = LetterCase::Capitals);
  [[nodiscard]] static Variable List(std::u16string name, ValueList values);
};

struct ValueList::FromLinesOutcome {
  ValueList list;
  size_t badLine = 0;  // the first line, counted from 1, that is not well-formed UTF-8; 0: none
};

enum class Combination { Product, Zip };

struct MultiRequest {
  std::u16string templateText;
  // The template as well-formed UTF-8 instead, for templates read from files;
  // when not empty, templateText is not read. Must outlive every call.
  std::string_view templateUtf8;
  std::vector<Variable> variables;
  Combination combination = Combination::Product;
  std::u16string separator = u"\n";
};

struct MultiRefusal {
  enum class Reason { NoTemplate, NoVariables, EmptyName, RepeatedName, ZeroStep, WidthOutOfRange, LetterOutOfRange };
  Reason reason = Reason::NoTemplate;
  size_t variable = 0;  // the variable concerned, where one is
};

// The refusal the request meets, or nullopt when it generates.
[[nodiscard]] std::optional<MultiRefusal> CheckMultiRequest(const MultiRequest& request);

// Number of values a variable runs over.
[[nodiscard]] uint64_t ValueCount(const Variable& variable);

// Number of items the request yields, saturating at UINT64_MAX; 0 when
// refused.
[[nodiscard]] uint64_t MultiItemCount(const MultiRequest& request);

// For every variable, how many places of the template it fills under the
// splitting rule above (0: the name never occurs, or only inside a longer
// name's match). Empty when refused.
[[nodiscard]] std::vector<size_t> OccurrenceCounts(const MultiRequest& request);

// Whether `name` occurs in `text` (both UTF-8), in time linear in the text's
// length whatever the name. An empty name occurs nowhere.
[[nodiscard]] bool Contains(std::string_view text, std::string_view name);

// Streams the batch to the sink in chunks of up to 64 KiB (a longer item may
// come whole), in memory that does not grow with the number of items. The
// sink returns false to stop early. Returns the refusal, if any, in which case
// nothing reaches the sink.
[[nodiscard]] std::optional<MultiRefusal> StreamMultiBatchUtf8(const MultiRequest& request, const Utf8Sink& sink);

}  // namespace plenwick
