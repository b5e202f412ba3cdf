/*
 * Reads the command line's values into typed form, each reader returning the value or throwing
 * UsageError with a message that names the option or the part of its value. PlainInteger narrows
 * ScanDecimal's lenient reading to a whole text of an optional minus and digits, and NumberBound,
 * Whole, Step, RangeNumberBound and CheckBound all build on it. ParseRange splits
 * NAME=FIRST..LAST[..STEP], picks letter or number bounds, and records the raw texts in a
 * VariableSource beside the Variable. CheckBound applies the same bound rules to the single-range
 * options.
 */
#include "cli/value_syntax.h"

#include <algorithm>
#include <string>

#include "cli/command_line_errors.h"
#include "cli/input_file.h"
#include "cli/messages.h"
#include "core/ascii.h"
#include "core/sequence.h"
#include "core/utf.h"

namespace plenwick::cli {

// The value of `option` as UTF-16.
std::u16string Utf16(std::string_view bytes, const std::string& option) {
  std::optional<std::u16string> text = Utf16FromUtf8(bytes);
  if (!text) throw UsageError{Say("%s: the value is not valid UTF-8", option)};
  return *std::move(text);
}

// A name as UTF-16, its line breaks as the template's.
std::u16string Name(std::string bytes, bool crlf, const std::string& context) {
  // The line breaks are adjusted while the bytes are still UTF-8, before the validity check.
  UseLineBreaks(bytes, crlf);
  std::optional<std::u16string> text = Utf16FromUtf8(bytes);
  if (!text) throw UsageError{Say("%s: the name is not valid UTF-8", context)};
  return *std::move(text);
}

// "-?[0-9]+" and nothing else: no blank, no '+'.
std::optional<DecimalScan> PlainInteger(std::string_view text) {
  const DecimalScan number = ScanDecimal(text);
  // ScanDecimal skips leading blanks and takes '+', so the first character is checked here to
  // refuse them, and end == size refuses a tail: " 5" and "5x" give nullopt, "-" has no digits.
  const bool plain = !text.empty() && (text[0] == '-' || IsAsciiDigit(text[0]));
  if (!plain || number.digits == 0 || number.end != text.size()) return std::nullopt;
  return number;
}

// A plain integer within 32 bits.
std::optional<int32_t> NumberBound(std::string_view text) {
  const std::optional<DecimalScan> number = PlainInteger(text);
  // Fits32 refuses e.g. "2147483648", which ScanDecimal reads as 2147483648 rather than
  // saturating, so Clamped here only narrows the type.
  if (!number || !number->Fits32()) return std::nullopt;
  return number->Clamped();
}

bool AllLetters(std::string_view text) {
  // Empty text counts as no letters, so an empty bound takes the number path.
  return !text.empty() && std::all_of(text.begin(), text.end(), IsAsciiLetter<char>);
}

// `subject` names the bound in messages: "--start", "--range 'x=A..B': the first bound".
int32_t LetterBound(std::string_view text, const std::string& subject) {
  // Every caller in this file checks AllLetters first, so the only failure reported is a code
  // above the largest one.
  const std::optional<int32_t> value = ValueFromText(std::u16string(text.begin(), text.end()), ValueKind::Letters);
  if (!value) {
    throw UsageError{Say("%s '%s' is above the largest letter code FXSHRXW (2147483647)", subject, Echo(text))};
  }
  return *value;
}

// A whole number in 0..max written in decimal digits only ("050" is 50).
std::optional<int32_t> Whole(std::string_view text, int32_t max) {
  const std::optional<DecimalScan> number = PlainInteger(text);
  // A leading '-' is refused even in "-0"; comparing with max needs no overflow check because
  // ScanDecimal caps the magnitude at 2^31 + 1.
  if (!number || text[0] == '-' || number->value > max) return std::nullopt;
  return static_cast<int32_t>(number->value);
}

uint32_t Step(std::string_view text, const std::string& subject) {
  // "0" passes and is returned; "+3" and "-1" are refused by PlainInteger and Whole.
  const std::optional<int32_t> step = Whole(text, kMaxValue);
  if (!step) {
    throw UsageError{Say("%s takes a whole number from 1 to 2147483647, not '%s'", subject, Echo(text))};
  }
  return static_cast<uint32_t>(*step);
}

std::string NumeralList(bool (Numeral::*keep)() const) {
  // TRANSLATORS: the separators of a list of names, "dec, hex and bin".
  return NumeralNames(keep, Tr(", "), Tr(" and "));
}

// FORMAT of --format: a numeral's name.
Numeral Format(std::string_view text, const std::string& what) {
  const std::optional<Numeral> numeral = NumeralNamed(text);
  // This list uses ", " as its last separator too, so it ends without NumeralList's "and".
  if (!numeral) {
    throw UsageError{
        Say("%s: the format is one of %s, not '%s'", what, NumeralNames(nullptr, Tr(", "), Tr(", ")), Echo(text))};
  }
  return *numeral;
}

// A number bound of --range, or why it is none.
int32_t RangeNumberBound(std::string_view text, const std::string& subject) {
  if (const std::optional<int32_t> bound = NumberBound(text)) return *bound;
  // Order matters: a plain integer that failed NumberBound can only be outside 32 bits; anything
  // else, such as "1.5", "+2" or "", is no number.
  if (PlainInteger(text)) throw UsageError{Say("%s '%s' is outside -2147483648..2147483647", subject, Echo(text))};
  throw UsageError{Say("%s '%s' is neither a whole number nor a letter code", subject, Echo(text))};
}

// NAME=FIRST..LAST[..STEP]
RangeDefinition ParseRange(const std::string& definition, bool crlf) {
  const std::string what = Say("--range '%s'", Echo(definition));
  VariableSource source;
  source.option = what;
  // The last '=' splits, so "a=b=1..3" names "a=b"; an empty name (eq 0) is refused.
  const size_t eq = definition.rfind('=');
  const auto shape = [&] { return UsageError{Say("%s: write NAME=FIRST..LAST or NAME=FIRST..LAST..STEP", what)}; };
  if (eq == std::string::npos || eq == 0) throw shape();
  std::vector<std::string_view> parts;
  std::string_view rest = std::string_view(definition).substr(eq + 1);
  // Every ".." splits: "1..5..2" gives three parts, "1...5" gives "1" and ".5", which then fails
  // as a bound; four or more parts are refused.
  for (size_t dots; (dots = rest.find("..")) != std::string_view::npos;) {
    parts.push_back(rest.substr(0, dots));
    rest.remove_prefix(dots + 2);
  }
  parts.push_back(rest);
  if (parts.size() != 2 && parts.size() != 3) throw shape();
  // The name is converted after the shape check and before the step, so errors come in that order.
  const std::u16string name = Name(definition.substr(0, eq), crlf, what);
  const uint32_t step = parts.size() == 3 ? Step(parts[2], Say("%s: the step", what)) : 1;
  if (parts.size() == 3) source.stepText = parts[2];
  source.firstText = parts[0];
  source.lastText = parts[1];
  const std::string first_bound = Say("%s: the first bound", what);
  const std::string last_bound = Say("%s: the last bound", what);
  const std::string_view first = parts[0];
  const std::string_view last = parts[1];
  // Both bounds must share one case: "a..zz" is small, "A..ZZ" capitals, and "a..Z" or "Ab..C" is
  // refused.
  if (AllLetters(first) && AllLetters(last)) {
    const auto is_small = IsAsciiLower<char>;
    const bool small =
        std::all_of(first.begin(), first.end(), is_small) && std::all_of(last.begin(), last.end(), is_small);
    const bool capitals =
        std::none_of(first.begin(), first.end(), is_small) && std::none_of(last.begin(), last.end(), is_small);
    if (!small && !capitals) {
      throw UsageError{Say("%s: write both letter bounds in capitals or both in small letters", what)};
    }
    return {Variable::Letters(name, LetterBound(first, first_bound), LetterBound(last, last_bound), step,
                              small ? LetterCase::Small : LetterCase::Capitals),
            std::move(source)};
  }
  // One letter bound and one number bound, as in "1..C", is refused here.
  if (AllLetters(first) != AllLetters(last)) {
    throw UsageError{Say("%s: the bounds must be two whole numbers or two letter codes, not one of each", what)};
  }
  const int32_t a = RangeNumberBound(first, first_bound);
  const int32_t b = RangeNumberBound(last, last_bound);
  // Brace expansion's rule: a leading zero pads to the wider bound, sign included.
  auto zero_led = [](std::string_view bound) {
    if (bound.starts_with('-')) bound.remove_prefix(1);
    return bound.size() > 1 && bound[0] == '0';
  };
  // Example: "-05..100" pads to "-05" (sign stripped, "05" is zero-led; equal lengths pick first),
  // width 3; "0..10" does not pad, since a lone "0" is not zero-led.
  if (zero_led(first) || zero_led(last)) source.paddingBound = first.size() >= last.size() ? first : last;
  // The width is the padding bound's length, sign included; min with kMaxValue keeps the cast in
  // range.
  const auto width = static_cast<int32_t>(std::min<size_t>(source.paddingBound.size(), kMaxValue));
  return {Variable::Numbers(name, a, b, step, width), std::move(source)};
}

// The bound of the single-range options, checked as the kind demands.
void CheckBound(const std::string& bound, bool letters, const char* name) {
  if (bound.empty()) return;  // the generator refuses it with its own message
  if (letters) {
    if (!AllLetters(bound)) {
      throw UsageError{Say("%s '%s' is not a letter code (letters A-Z or a-z only)", name, Echo(bound))};
    }
    (void)LetterBound(bound, name);
  } else if (!NumberBound(bound)) {
    // As in RangeNumberBound, a plain integer here failed only for lying outside 32 bits.
    if (PlainInteger(bound)) throw UsageError{Say("%s '%s' is outside -2147483648..2147483647", name, Echo(bound))};
    throw UsageError{Say("%s '%s' is not a whole number", name, Echo(bound))};
  }
}

}  // namespace plenwick::cli
