// The syntax of the command line's values: numbers, letter codes, steps,
// formats, names and --range's NAME=FIRST..LAST[..STEP]. Each reader gives the
// value or throws UsageError with a message naming `subject` (the option, or
// the option and the part of its value).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "core/decimal.h"
#include "core/generate.h"
#include "core/numeral.h"

namespace plenwick::cli {

// The value of `option` as UTF-16.
[[nodiscard]] std::u16string Utf16(std::string_view bytes, const std::string& option);

// A name as UTF-16, its line breaks as the template's.
[[nodiscard]] std::u16string Name(std::string bytes, bool crlf, const std::string& context);

// "-?[0-9]+" and nothing else: no blank, no '+'.
[[nodiscard]] std::optional<DecimalScan> PlainInteger(std::string_view text);

// A plain integer within 32 bits.
[[nodiscard]] std::optional<int32_t> NumberBound(std::string_view text);

[[nodiscard]] bool AllLetters(std::string_view text);

// `subject` names the bound in messages: "--start", "--range 'x=A..B': the first bound".
[[nodiscard]] int32_t LetterBound(std::string_view text, const std::string& subject);

// A whole number in 0..max written in decimal digits only ("050" is 50).
[[nodiscard]] std::optional<int32_t> Whole(std::string_view text, int32_t max);

// A step as written: a whole number up to 2147483647. 0 passes: the
// generator's rules refuse it.
[[nodiscard]] uint32_t Step(std::string_view text, const std::string& subject);

// FORMAT of --format: a numeral's name.
[[nodiscard]] Numeral Format(std::string_view text, const std::string& what);

// The names of the numerals `keep` passes (all for none), as a list in a
// message of the user's language: "dec, hex, HEX, oct and bin".
[[nodiscard]] std::string NumeralList(bool (Numeral::*keep)() const);

// A numeral that pads: positional ones.
[[nodiscard]] inline bool Pads(const Numeral& numeral) { return numeral.positional(); }

// NAME=FIRST..LAST[..STEP]: the variable, and where its parts came from.
// The step and the width of a zero-led bound are not judged here.
struct RangeDefinition {
  Variable variable;
  VariableSource source;
};
[[nodiscard]] RangeDefinition ParseRange(const std::string& definition, bool crlf);

// The bound of the single-range options, checked as the kind demands.
void CheckBound(const std::string& bound, bool letters, const char* name);

}  // namespace plenwick::cli
