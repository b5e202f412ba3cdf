/*
 * Builds request variables through factory functions and judges a whole request with Check.
 * Numbers and Letters both go through the Range helper and differ only in the width and numeral
 * they set, while List and Column fill only the fields their kind reads. Check walks the variables
 * in order and returns the first refusal it meets, so later faults stay unreported until earlier
 * ones are gone.
 */
#include "core/request.h"

#include <initializer_list>
#include <utility>

namespace plenwick {

namespace {

using Reason = Refusal::Reason;

// Fills the fields every range shares and leaves the rest at their defaults, so width stays 0
// unless the caller sets it.
Variable Range(std::u16string name, int32_t first, int32_t last, uint32_t step, Numeral numeral) {
  Variable v;
  v.name = std::move(name);
  v.kind = Variable::Kind::Range;
  v.first = first;
  v.last = last;
  v.step = step;
  v.numeral = numeral;
  return v;
}

}  // namespace

Variable Variable::Numbers(std::u16string name, int32_t first, int32_t last, uint32_t step, int32_t width,
                           Numeral numeral) {
  Variable v = Range(std::move(name), first, last, step, numeral);
  v.width = width;
  return v;
}

Variable Variable::Letters(std::u16string name, int32_t first, int32_t last, uint32_t step, LetterCase letter_case) {
  // The case only chooses the numeral that writes the values; the bounds are the same values
  // either way.
  return Range(std::move(name), first, last, step, letter_case == LetterCase::Small ? kSmallLetterCodes : kLetterCodes);
}

Variable Variable::List(std::u16string name, ValueList values) {
  Variable v;
  v.name = std::move(name);
  v.kind = Kind::List;
  v.values = std::move(values);
  return v;
}

Variable Variable::Column(std::u16string name, std::shared_ptr<Table> table, size_t column) {
  Variable v;
  v.name = std::move(name);
  v.kind = Kind::Column;
  v.table = std::move(table);
  v.column = column;
  return v;
}

std::optional<Refusal> Check(const Request& r) {
  // Refusals made here carry no line or error; limit is set only for BoundOutOfRange.
  auto refuse = [](Reason reason, size_t variable = 0, int64_t limit = 0) {
    return Refusal{reason, variable, limit, 0, 0};
  };
  if (r.templateText.empty() && r.templateUtf8.empty()) return refuse(Reason::NoTemplate);
  if (r.variables.empty()) return refuse(Reason::NoVariables);
  for (size_t i = 0; i < r.variables.size(); ++i) {
    const Variable& v = r.variables[i];
    for (size_t j = 0; j < i; ++j) {
      if (r.variables[j].name == v.name) return refuse(Reason::RepeatedName, i);
    }
    // Only a later column takes this test, and it skips every range check, while column 0 falls
    // through to the streaming rule below. Columns 0, 1, 2 at variables 3, 4, 5 pass, but swapping
    // variables 4 and 5 is refused at 4.
    if (v.kind == Variable::Kind::Column && v.column != 0) {
      const Variable* before = i == 0 ? nullptr : &r.variables[i - 1];
      if (before == nullptr || before->kind != Variable::Kind::Column || before->table != v.table ||
          before->column + 1 != v.column) {
        return refuse(Reason::TableColumnsApart, i);
      }
      continue;
    }
    if (v.kind != Variable::Kind::Range) {
      const bool may_stream = i == 0 || r.combination == Combination::Zip;
      if (v.Streamed() && !may_stream) return refuse(Reason::NestedStreamedList, i);
      continue;
    }
    if (v.step == 0) return refuse(Reason::ZeroStep, i);
    if (v.width < 0 || v.width > kMaxWidth) return refuse(Reason::WidthOutOfRange, i);
    for (const int32_t bound : {v.first, v.last}) {
      if (bound < v.numeral.min()) return refuse(Reason::BoundOutOfRange, i, v.numeral.min());
      if (bound > v.numeral.max()) return refuse(Reason::BoundOutOfRange, i, v.numeral.max());
    }
  }
  // This is tested after the variables, so a faulty variable is reported before a repeat of 0.
  if (r.repeat == 0) return refuse(Reason::ZeroRepeat);
  return std::nullopt;
}

}  // namespace plenwick
