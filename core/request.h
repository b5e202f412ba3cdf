// The request: a template, its variables and how they combine, and the one
// check that judges it.
//
// Refusals (Check; on refusal nothing is generated), first match wins: an
// empty template (both forms); no variables; a name that repeats an earlier
// one; a step of 0; a width outside 0..50; a bound outside its numeral's
// values (letter codes 1.., Roman 1..3999); a repeat of 0; a streamed list
// or table that is neither the first variable of a product nor zipped; a
// table's column that does not follow the column before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/numeral.h"
#include "core/sequence.h"
#include "core/table.h"
#include "core/value_list.h"

namespace plenwick {

inline constexpr int32_t kMaxWidth = 50;

struct Variable {
  // A Column is one column of a table: the columns of a table are variables
  // one after another, the first (column 0) leading; they move together, a
  // row at a time, and nest or zip as one list would.
  enum class Kind { Range, List, Column };

  std::u16string name;
  Kind kind = Kind::Range;
  int32_t first = 0;  // ranges: the bounds, as values (letter codes: A = 1)
  int32_t last = 0;
  uint32_t step = 1;
  Numeral numeral = kDecimal;
  int32_t width = 0;             // positional numerals only
  bool zerosBeforeSign = false;  // "00-7" instead of "-007"
  ValueList values;              // lists only
  std::shared_ptr<Table> table;  // columns only: the table, shared by its columns
  size_t column = 0;             // columns only: which one, from 0

  [[nodiscard]] static Variable Numbers(std::u16string name, int32_t first, int32_t last, uint32_t step = 1,
                                        int32_t width = 0, Numeral numeral = kDecimal);
  [[nodiscard]] static Variable Letters(std::u16string name, int32_t first, int32_t last, uint32_t step = 1,
                                        LetterCase letter_case = LetterCase::Capitals);
  [[nodiscard]] static Variable List(std::u16string name, ValueList values);
  [[nodiscard]] static Variable Column(std::u16string name, std::shared_ptr<Table> table, size_t column);

  // Whether it is a table's column after the first, which moves with it.
  [[nodiscard]] bool FollowsColumn() const { return kind == Kind::Column && column != 0; }
  // Whether its values are read as the run goes (a streamed list or table).
  [[nodiscard]] bool Streamed() const {
    return (kind == Kind::List && values.streamed()) || (kind == Kind::Column && table->streamed());
  }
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
    // The request.
    NoTemplate,
    NoVariables,
    RepeatedName,
    ZeroStep,
    WidthOutOfRange,
    BoundOutOfRange,
    ZeroRepeat,
    NestedStreamedList,
    TableColumnsApart,
    // While generating: a streamed list's line is not UTF-8, is longer than
    // the list's bound (`limit`), does not fit in memory, or reading failed.
    ListNotUtf8,
    ListLineTooLong,
    ListLineOutOfMemory,
    ListUnreadable,
    // While generating: a streamed table's row is at fault; the table's
    // fault() says how and where.
    TableRowFault,
    // A result to be held whole does not fit in memory.
    TooLarge,
  };
  Reason reason = Reason::NoTemplate;
  size_t variable = 0;
  int64_t limit = 0;  // BoundOutOfRange: the value passed (the smallest or largest);
                      // ListLineTooLong: the longest line allowed, in bytes
  uint64_t line = 0;  // ListNotUtf8, ListLineTooLong, ListLineOutOfMemory: the line, counted from 1
  int error = 0;      // ListUnreadable: the errno value

  friend bool operator==(const Refusal&, const Refusal&) = default;
};

// The refusal the request meets, or nullopt when it generates.
[[nodiscard]] std::optional<Refusal> Check(const Request& request);
}  // namespace plenwick
