#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "cli/help.h"
#include "cli/input_file.h"
#include "cli/messages.h"
#include "core/ascii.h"
#include "core/decimal.h"
#include "core/numeral.h"
#include "core/utf.h"
#include "plenwick_version.h"

namespace plenwick::cli {
namespace {

// Every long argument quoted in a parser message, shortened.
std::string ClipArguments(std::string message, const std::vector<std::string>& args) {
  std::vector<std::string> long_args;
  for (const std::string& a : args) {
    if (a.size() > kEchoLimit) long_args.push_back(a);
  }
  std::sort(long_args.begin(), long_args.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const std::string& a : long_args) {
    for (size_t at; (at = message.find(a)) != std::string::npos;) message.replace(at, a.size(), Echo(a));
  }
  return message;
}

// A mistake in the command line: status 2.
struct UsageError {
  std::string message;
};

// A file that cannot be read or does not hold UTF-8: status 1.
struct InputError {
  std::string message;
};

// The value of `option` as UTF-16.
std::u16string Utf16(std::string_view bytes, const std::string& option) {
  std::optional<std::u16string> text = Utf16FromUtf8(bytes);
  if (!text) throw UsageError{Say("%s: the value is not valid UTF-8", option)};
  return *std::move(text);
}

// A name as UTF-16, its line breaks as the template's.
std::u16string Name(std::string bytes, bool crlf, const std::string& context) {
  UseLineBreaks(bytes, crlf);
  std::optional<std::u16string> text = Utf16FromUtf8(bytes);
  if (!text) throw UsageError{Say("%s: the name is not valid UTF-8", context)};
  return *std::move(text);
}

// "-?[0-9]+" and nothing else: no blank, no '+'.
std::optional<DecimalScan> PlainInteger(std::string_view text) {
  const DecimalScan number = ScanDecimal(text);
  const bool plain = !text.empty() && (text[0] == '-' || IsAsciiDigit(text[0]));
  if (!plain || number.digits == 0 || number.end != text.size()) return std::nullopt;
  return number;
}

// A plain integer within 32 bits.
std::optional<int32_t> NumberBound(std::string_view text) {
  const std::optional<DecimalScan> number = PlainInteger(text);
  if (!number || !number->Fits32()) return std::nullopt;
  return number->Clamped();
}

bool AllLetters(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsAsciiLetter<char>);
}

// `subject` names the bound in messages: "--start", "--range 'x=A..B': the first bound".
int32_t LetterBound(std::string_view text, const std::string& subject) {
  const std::optional<int32_t> value = ValueFromText(std::u16string(text.begin(), text.end()), ValueKind::Letters);
  if (!value) {
    throw UsageError{Say("%s '%s' is above the largest letter code FXSHRXW (2147483647)", subject, Echo(text))};
  }
  return *value;
}

// A whole number in 0..max written in decimal digits only ("050" is 50).
std::optional<int32_t> Whole(std::string_view text, int32_t max) {
  const std::optional<DecimalScan> number = PlainInteger(text);
  if (!number || text[0] == '-' || number->value > max) return std::nullopt;
  return static_cast<int32_t>(number->value);
}

uint32_t Step(std::string_view text, const std::string& subject) {
  const std::optional<int32_t> step = Whole(text, kMaxValue);
  if (!step || *step < 1) {
    throw UsageError{Say("%s takes a whole number from 1 to 2147483647, not '%s'", subject, Echo(text))};
  }
  return static_cast<uint32_t>(*step);
}

// FORMAT of --format: a numeral's name.
Numeral Format(std::string_view text, const std::string& what) {
  const std::optional<Numeral> numeral = NumeralNamed(text);
  if (!numeral) {
    throw UsageError{
        Say("%s: the format is one of dec, hex, HEX, oct, bin, roman, ROMAN, chinese, "
            "chinese-financial, not '%s'",
            what, Echo(text))};
  }
  return *numeral;
}

// A numeral that pads: positional ones.
bool Pads(const Numeral& numeral) { return numeral.positional(); }

// A range's bounds within its numeral's values.
void CheckNumeralBounds(const Variable& v, const std::string& what) {
  for (const int32_t bound : {v.first, v.last}) {
    if (bound < v.numeral.min() || bound > v.numeral.max()) {
      throw UsageError{Say("%s: %s has no Roman numeral; they run from %s to %s", what, std::to_string(bound),
                           std::to_string(v.numeral.min()), std::to_string(v.numeral.max()))};
    }
  }
}

// Reads the files the options name, standard input at most once.
class Inputs {
 public:
  std::string Read(const std::string& path, const std::string& what) {
    TakeStandardInput(path, what);
    InputFile file = ReadInputFile(path);
    if (!file.error.empty()) Fail(path, what, file.error);
    return std::move(file.bytes);
  }

  // The file's bytes, held where they were read.
  std::unique_ptr<FileBytes> Open(const std::string& path, const std::string& what) {
    TakeStandardInput(path, what);
    std::unique_ptr<FileBytes> file = FileBytes::Open(path);
    if (!file->error().empty()) Fail(path, what, file->error());
    return file;
  }

  // The file, opened to be read as the run goes.
  std::unique_ptr<FileStream> Stream(const std::string& path, const std::string& what) {
    TakeStandardInput(path, what);
    std::unique_ptr<FileStream> file = FileStream::Open(path);
    if (!file->error().empty()) Fail(path, what, file->error());
    return file;
  }

 private:
  void TakeStandardInput(const std::string& path, const std::string& what) {
    if (path != "-") return;
    if (stdin_taken_) throw UsageError{Say("%s: standard input is already read for another option", what)};
    stdin_taken_ = true;
  }

  [[noreturn]] static void Fail(const std::string& path, const std::string& what, const std::string& error) {
    if (path == "-") throw InputError{Say("%s: cannot read standard input: %s", what, error)};
    throw InputError{Say("%s: cannot read '%s': %s", what, Echo(path), error)};
  }

  bool stdin_taken_ = false;
};

std::string NotUtf8Line(const std::string& path, uint64_t line) {
  if (path == "-") return Say("the list on standard input: line %s is not valid UTF-8", std::to_string(line));
  return Say("list file '%s': line %s is not valid UTF-8", Echo(path), std::to_string(line));
}

ValueList ListLines(std::string_view bytes, const std::string& path) {
  ValueList::FromLinesOutcome lines = ValueList::FromLines(bytes);
  if (lines.badLine != 0) throw InputError{NotUtf8Line(path, lines.badLine)};
  return std::move(lines.list);
}

// A number bound of --range, or why it is none.
int32_t RangeNumberBound(std::string_view text, const std::string& subject) {
  if (const std::optional<int32_t> bound = NumberBound(text)) return *bound;
  if (PlainInteger(text)) throw UsageError{Say("%s '%s' is outside -2147483648..2147483647", subject, Echo(text))};
  throw UsageError{Say("%s '%s' is neither a whole number nor a letter code", subject, Echo(text))};
}

// NAME=FIRST..LAST[..STEP]
Variable ParseRange(const std::string& definition, bool crlf) {
  const std::string what = "--range '" + Echo(definition) + "'";
  const size_t eq = definition.rfind('=');
  const auto shape = [&] { return UsageError{Say("%s: write NAME=FIRST..LAST or NAME=FIRST..LAST..STEP", what)}; };
  if (eq == std::string::npos || eq == 0) throw shape();
  std::vector<std::string_view> parts;
  std::string_view rest = std::string_view(definition).substr(eq + 1);
  for (size_t dots; (dots = rest.find("..")) != std::string_view::npos;) {
    parts.push_back(rest.substr(0, dots));
    rest.remove_prefix(dots + 2);
  }
  parts.push_back(rest);
  if (parts.size() != 2 && parts.size() != 3) throw shape();
  const std::u16string name = Name(definition.substr(0, eq), crlf, what);
  const uint32_t step = parts.size() == 3 ? Step(parts[2], Say("%s: the step", what)) : 1;
  const std::string first_bound = Say("%s: the first bound", what);
  const std::string last_bound = Say("%s: the last bound", what);
  const std::string_view first = parts[0];
  const std::string_view last = parts[1];
  if (AllLetters(first) && AllLetters(last)) {
    const auto is_small = IsAsciiLower<char>;
    const bool small =
        std::all_of(first.begin(), first.end(), is_small) && std::all_of(last.begin(), last.end(), is_small);
    const bool capitals =
        std::none_of(first.begin(), first.end(), is_small) && std::none_of(last.begin(), last.end(), is_small);
    if (!small && !capitals) {
      throw UsageError{Say("%s: write both letter bounds in capitals or both in small letters", what)};
    }
    return Variable::Letters(name, LetterBound(first, first_bound), LetterBound(last, last_bound), step,
                             small ? LetterCase::Small : LetterCase::Capitals);
  }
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
  const int32_t width =
      zero_led(first) || zero_led(last) ? static_cast<int32_t>(std::max(first.size(), last.size())) : 0;
  return Variable::Numbers(name, a, b, step, width);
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
    if (PlainInteger(bound)) throw UsageError{Say("%s '%s' is outside -2147483648..2147483647", name, Echo(bound))};
    throw UsageError{Say("%s '%s' is not a whole number", name, Echo(bound))};
  }
}

struct Raw {
  std::string template_text, template_file, variable, variable_file, start, end, step, width;
  std::string separator, separator_file, eol = "lf", output, repeat;
  bool letters = false, lower = false, zip = false;
  std::vector<std::string> ranges, lists, formats;
};

struct Declared {
  CLI::Option* template_text;
  CLI::Option* template_file;
  CLI::Option* variable;
  CLI::Option* variable_file;
  CLI::Option* start;
  CLI::Option* end;
  CLI::Option* step;
  CLI::Option* width;
  CLI::Option* separator;
  CLI::Option* separator_file;
  CLI::Option* output;
  CLI::Option* range;
  CLI::Option* list;
  CLI::Option* format;
  CLI::Option* repeat;
};

Declared Declare(CLI::App& app, Raw& o) {
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", std::string("plenwick-batch ") + PLENWICK_VERSION, "print the version and exit");
  app.formatter(MakeHelpFormatter());
  Declared d{};
  d.template_text =
      app.add_option("--template", o.template_text, "the template (may contain line breaks)")->option_text("TEXT");
  d.template_file =
      app.add_option("--template-file", o.template_file, "read the template from a UTF-8 file ('-': stdin)")
          ->option_text("PATH");
  d.variable = app.add_option("--variable", o.variable, "single range: the variable; omitted or empty: no substitution")
                   ->option_text("NAME");
  d.variable_file = app.add_option("--variable-file", o.variable_file, "read the variable's name from a UTF-8 file")
                        ->option_text("PATH");
  d.start = app.add_option("--start", o.start, "single range: the first value")->option_text("FIRST");
  d.end = app.add_option("--end", o.end, "single range: the last value (below FIRST: the run counts down)")
              ->option_text("LAST");
  d.step = app.add_option("--step", o.step, "single range: every N-th value, N from 1 to 2147483647 (default 1)")
               ->option_text("N");
  // Flags show no type; option_text also keeps the exclusions out of the help.
  CLI::Option* letters = app.add_flag("--letters", o.letters, "single range: the bounds are letter codes")
                             ->option_text(" ")
                             ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  CLI::Option* lower = app.add_flag("--lower", o.lower, "single range: write letter codes in small letters")
                           ->option_text(" ")
                           ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  d.width =
      app.add_option("--width", o.width, "single range: zero-pad numbers to N characters, 0..50")->option_text("N");
  d.range = app.add_option("--range", o.ranges, "a variable over a range (repeatable; see below)")
                ->option_text("NAME=FIRST..LAST[..STEP]")
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                ->expected(1)
                ->allow_extra_args(false);
  d.list = app.add_option("--list", o.lists, "a variable over the lines of a UTF-8 file (repeatable; '-': stdin)")
               ->option_text("NAME=FILE")
               ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
               ->expected(1)
               ->allow_extra_args(false);
  CLI::Option* zip = app.add_flag("--zip", o.zip, "advance the variables together instead of nesting them")
                         ->option_text(" ")
                         ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  d.format = app.add_option("--format", o.formats,
                            "write the single range's numbers, or with NAME= a --range variable's, as dec, hex, HEX, "
                            "oct, bin, roman, ROMAN, chinese or chinese-financial (repeatable; see below)")
                 ->option_text("[NAME=]FORMAT")
                 ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                 ->expected(1)
                 ->allow_extra_args(false);
  d.repeat =
      app.add_option("--repeat", o.repeat, "write every item N times in a row, N from 1 (default 1)")->option_text("N");
  d.separator = app.add_option("--separator", o.separator, "join items with TEXT exactly as given (may be empty)")
                    ->option_text("TEXT");
  d.separator_file =
      app.add_option("--separator-file", o.separator_file, "read the separator from a file, used exactly")
          ->option_text("PATH");
  app.add_option("--eol", o.eol, "the line break between items and for the template's line breaks (default lf)")
      ->option_text("lf|crlf")
      ->check(CLI::IsMember({"lf", "crlf"}));
  d.output =
      app.add_option("--output", o.output,
                     "write to PATH instead of stdout (\"-\": stdout): a file atomically (in place when it has "
                     "more than one hard link or is another user's in a sticky folder), through symbolic links, "
                     "devices and FIFOs directly")
          ->option_text("PATH")
          ->check(CLI::Validator([](const std::string& path) { return path.empty() ? "empty" : ""; }, "", "non-empty"));

  d.template_text->excludes(d.template_file);
  d.variable->excludes(d.variable_file);
  d.separator->excludes(d.separator_file);
  for (CLI::Option* single : {d.variable, d.variable_file, d.start, d.end, d.step, letters, lower, d.width}) {
    single->excludes(d.range);
    single->excludes(d.list);
    single->excludes(zip);
  }
  lower->needs(letters);
  d.width->excludes(letters);
  d.format->excludes(letters);
  return d;
}

// An option's name given where a value is due: that value is missing.
void CheckValuesPresent(const CLI::App& app, const std::vector<std::string>& args) {
  auto option_of = [&](const std::string& arg) -> const CLI::Option* {
    if (!arg.starts_with('-') || arg == "-") return nullptr;
    return app.get_option_no_throw(arg.substr(0, arg.find('=')));
  };
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") return;
    const CLI::Option* option = option_of(args[i]);
    if (option == nullptr || option->get_expected_min() == 0 || args[i].find('=') != std::string::npos) continue;
    if (i + 1 == args.size()) throw UsageError{Say("%s needs a value", args[i])};
    if (args[i + 1] == "--" || option_of(args[i + 1]) != nullptr) {
      throw UsageError{Say("%1$s needs a value ('%2$s' is an option; write %1$s=VALUE for a value like it)", args[i],
                           Echo(args[i + 1]))};
    }
    ++i;
  }
}

// "--name=" is an empty value. CLI11 reads an empty "=VALUE" as no value and
// takes the next argument instead, so the value is passed on as an argument
// of its own, where CLI11 takes it as it is. A flag takes no value at all
// (CLI11 would read --zip=false as no --zip).
std::vector<std::string> SplitEmptyValues(const CLI::App& app, const std::vector<std::string>& args) {
  std::vector<std::string> split;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      split.insert(split.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    const size_t eq = arg.find('=');
    const CLI::Option* option =
        arg.starts_with("--") && eq != std::string::npos ? app.get_option_no_throw(arg.substr(0, eq)) : nullptr;
    const std::string name = arg.substr(0, eq);
    if (option != nullptr && option->get_expected_max() == 0) throw UsageError{Say("%s takes no value", name)};
    if (option == nullptr || eq + 1 != arg.size()) {
      split.push_back(arg);
      continue;
    }
    split.push_back(name);
    split.emplace_back();
  }
  return split;
}

// A list without a single line makes an empty batch: said, not refused, as
// seq says nothing and writes nothing for a range without values.
std::string EmptyListWarning(const std::string& path) {
  if (path == "-") return Say("the list on standard input has no lines; the batch is empty");
  return Say("the list '%s' has no lines; the batch is empty", Echo(path));
}

std::string AbsentWarning(std::u16string_view name) {
  return Say("the variable '%s' does not occur in the template", Echo(Utf8FromUtf16(name)));
}

// What every run shares: the template, the separator, the output.
struct Common {
  bool crlf = false;
  std::u16string separator;
};

// The generator's refusals of the single range, in its order: no template,
// no start, no end.
std::optional<Refusal> SingleRefusal(const Raw& o, const std::string& template_bytes) {
  if (template_bytes.empty()) return Refusal{Refusal::Reason::NoTemplate};
  if (o.start.empty()) return Refusal{Refusal::Reason::NoStart};
  if (o.end.empty()) return Refusal{Refusal::Reason::NoEnd};
  return std::nullopt;
}

// The single-range options: one variable over the range.
void BuildSingle(const Declared& d, const Raw& o, const Common& c, Inputs& inputs, Job& job) {
  const std::string& template_bytes = *job.templateBytes;
  if (d.start->count() == 0 && d.end->count() == 0) {
    throw UsageError{Say("nothing to run over: give --start and --end, or --range or --list")};
  }
  if (d.start->count() == 0) throw UsageError{Say("--start is missing: give the first value of the range")};
  if (d.end->count() == 0) throw UsageError{Say("--end is missing: give the last value of the range")};
  std::string variable_bytes = o.variable;
  if (d.variable_file->count() != 0) {
    variable_bytes = inputs.Read(o.variable_file, "--variable-file");
    if (!IsUtf8(variable_bytes)) throw InputError{Say("--variable-file: the file is not valid UTF-8")};
  }
  const std::u16string variable = Name(std::move(variable_bytes), c.crlf, "--variable");
  CheckBound(o.start, o.letters, "--start");
  CheckBound(o.end, o.letters, "--end");
  const uint32_t step = d.step->count() != 0 ? Step(o.step, "--step") : 1;
  int32_t width = 0;
  if (d.width->count() != 0) {
    const std::optional<int32_t> w = Whole(o.width, kMaxWidth);
    if (!w) throw UsageError{Say("--width takes a whole number from 0 to 50, not '%s'", Echo(o.width))};
    width = *w;
  }
  Numeral numeral = kDecimal;
  if (d.format->count() != 0) {
    if (o.formats.size() != 1 || o.formats[0].find('=') != std::string::npos) {
      throw UsageError{Say("--format: a single range takes one --format FORMAT (NAME=FORMAT is for --range)")};
    }
    numeral = Format(o.formats[0], "--format");
    if (d.width->count() != 0 && !Pads(numeral)) {
      throw UsageError{Say("--width pads dec, hex, HEX, oct and bin numbers, not '%s'", o.formats[0])};
    }
  }
  if (!variable.empty() && !template_bytes.empty() && !Contains(template_bytes, Utf8FromUtf16(variable))) {
    job.warnings.push_back(AbsentWarning(variable));
  }
  if ((job.refusal = SingleRefusal(o, template_bytes))) return;
  const std::u16string start(o.start.begin(), o.start.end());
  const std::u16string end(o.end.begin(), o.end.end());
  const ValueKind kind = o.letters ? ValueKind::Letters : ValueKind::Digits;
  const int32_t first = *ValueFromText(start, kind);
  const int32_t last = *ValueFromText(end, kind);
  Variable v = o.letters
                   ? Variable::Letters(variable, first, last, step, o.lower ? LetterCase::Small : LetterCase::Capitals)
                   : Variable::Numbers(variable, first, last, step, width, numeral);
  if (!o.letters) CheckNumeralBounds(v, "--start/--end");
  job.request.variables.push_back(std::move(v));
}

// NAME=FORMAT of --format, for the --range variables.
void ApplyFormats(const Raw& o, const std::vector<bool>& padded, Job& job) {
  std::vector<bool> given(job.request.variables.size(), false);
  for (const std::string& definition : o.formats) {
    const std::string what = "--format '" + Echo(definition) + "'";
    const size_t eq = definition.rfind('=');
    if (eq == std::string::npos || eq == 0) throw UsageError{Say("%s: with --range, write NAME=FORMAT", what)};
    const Numeral numeral = Format(std::string_view(definition).substr(eq + 1), what);
    const std::u16string name = Name(definition.substr(0, eq), false, what);
    std::vector<Variable>& variables = job.request.variables;
    size_t i = 0;
    while (i < variables.size() && variables[i].name != name) ++i;
    if (i == variables.size()) throw UsageError{Say("%s: no --range variable has that name", what)};
    Variable& v = variables[i];
    if (v.kind == Variable::Kind::List) throw UsageError{Say("%s: a format applies to numbers, not to a list", what)};
    if (!v.numeral.positional()) {
      throw UsageError{Say("%s: a format applies to numbers, not to letter codes", what)};
    }
    if (given[i]) throw UsageError{Say("%s: the variable has a format already", what)};
    given[i] = true;
    if (padded[i] && !Pads(numeral)) {
      throw UsageError{Say("%s: a zero-led bound pads dec, hex, HEX, oct and bin numbers only", what)};
    }
    v.numeral = numeral;
    CheckNumeralBounds(v, what);
  }
}

// --range and --list, in the order given. A list that is zipped or comes
// first is read as the run goes; one nested in another variable is read whole.
void BuildSeveral(const CLI::App& app, const Declared& d, const Raw& o, const Common& c, Inputs& inputs, Job& job) {
  const std::string& template_bytes = *job.templateBytes;
  Request& m = job.request;
  m.combination = o.zip ? Combination::Zip : Combination::Product;
  std::vector<bool> padded;
  size_t next_range = 0;
  size_t next_list = 0;
  for (const CLI::Option* option : app.parse_order()) {
    if (option == d.range) {
      m.variables.push_back(ParseRange(o.ranges[next_range++], c.crlf));
      padded.push_back(m.variables.back().width != 0);
      job.listNames.emplace_back();
    } else if (option == d.list) {
      const std::string& definition = o.lists[next_list++];
      const size_t eq = definition.find('=');
      const std::string what = "--list '" + Echo(definition) + "'";
      if (eq == std::string::npos || eq == 0 || eq + 1 == definition.size())
        throw UsageError{Say("%s: write NAME=FILE", what)};
      const std::string path = definition.substr(eq + 1);
      const std::u16string name = Name(definition.substr(0, eq), c.crlf, what);
      if (o.zip || m.variables.empty()) {
        job.listStreams.push_back(inputs.Stream(path, "--list"));
        FileStream* file = job.listStreams.back().get();
        m.variables.push_back(Variable::List(
            name, ValueList::Streamed([file](char* buffer, size_t capacity) { return file->Read(buffer, capacity); })));
      } else {
        job.listFiles.push_back(inputs.Open(path, "--list"));
        m.variables.push_back(Variable::List(name, ListLines(job.listFiles.back()->bytes(), path)));
        if (m.variables.back().values.size() == 0) job.warnings.push_back(EmptyListWarning(path));
      }
      padded.push_back(false);
      job.listNames.push_back(path);
    }
  }
  if (o.zip && m.variables.size() < 2) {
    throw UsageError{Say("--zip advances two or more variables together; give another --range or --list")};
  }
  ApplyFormats(o, padded, job);
  if (template_bytes.empty()) {
    // The generator's own refusal of an empty template, as for a single range.
    job.refusal = Refusal{Refusal::Reason::NoTemplate};
    return;
  }
  if (const std::optional<Refusal> refusal = Check(m)) {
    const std::string name = Echo(Utf8FromUtf16(m.variables[refusal->variable].name));
    throw UsageError{refusal->reason == Refusal::Reason::RepeatedName ? Say("the variable '%s' is given twice", name)
                                                                      : Say("a variable needs a name (NAME=...)")};
  }
  const std::vector<size_t> occurrences = OccurrenceCounts(m);
  for (size_t i = 0; i < occurrences.size(); ++i) {
    if (occurrences[i] == 0) job.warnings.push_back(AbsentWarning(m.variables[i].name));
  }
}

Job Build(const CLI::App& app, const Declared& d, const Raw& o) {
  Inputs inputs;
  Job job;
  // "-" is standard output, as every input option's "-" is standard input.
  if (d.output->count() != 0 && o.output != "-") job.output = o.output;
  Common c;
  c.crlf = o.eol == "crlf";
  // The template stays UTF-8, in one buffer the requests view.
  // (Not one conditional expression: mixing the read text with the const
  // option text would copy the file's bytes.)
  if (d.template_text->count() == 0 && d.template_file->count() == 0) {
    throw UsageError{Say("the template is missing: give --template TEXT or --template-file PATH")};
  }
  job.templateBytes = std::make_unique<std::string>();
  if (d.template_file->count() != 0) {
    *job.templateBytes = inputs.Read(o.template_file, "--template-file");
  } else {
    *job.templateBytes = o.template_text;
  }
  if (!IsUtf8(*job.templateBytes)) {
    if (d.template_file->count() != 0) throw InputError{Say("--template-file: the file is not valid UTF-8")};
    throw UsageError{Say("--template: the value is not valid UTF-8")};
  }
  UseLineBreaks(*job.templateBytes, c.crlf);
  c.separator = c.crlf ? u"\r\n" : u"\n";
  if (d.separator->count() != 0) c.separator = Utf16(o.separator, "--separator");
  if (d.separator_file->count() != 0) {
    const std::optional<std::u16string> separator = Utf16FromUtf8(inputs.Read(o.separator_file, "--separator-file"));
    if (!separator) throw InputError{Say("--separator-file: the file is not valid UTF-8")};
    c.separator = *separator;
  }
  job.request.templateUtf8 = *job.templateBytes;
  job.request.separator = c.separator;
  if (d.repeat->count() != 0) {
    const std::optional<int32_t> repeat = Whole(o.repeat, kMaxValue);
    if (!repeat || *repeat < 1)
      throw UsageError{Say("--repeat takes a whole number from 1 to 2147483647, not '%s'", Echo(o.repeat))};
    job.request.repeat = static_cast<uint32_t>(*repeat);
  }
  if (d.range->count() == 0 && d.list->count() == 0) {
    BuildSingle(d, o, c, inputs, job);
  } else {
    BuildSeveral(app, d, o, c, inputs, job);
  }
  return job;
}

// Edits, deletions, insertions and swaps of neighbours that turn `a` into `b`
// (the optimal string alignment distance).
size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The option an unknown one was most likely meant to be: the shortest of
// those it begins when that one begins all the others (--sep: --separator),
// else the one nearest within one edit for a short name, two for a longer
// one; none when two are as near.
std::optional<std::string> NearestOption(const CLI::App& app, std::string unknown) {
  unknown = unknown.substr(0, unknown.find('='));
  if (!unknown.starts_with("--")) unknown.insert(0, "-");  // -range for --range
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  std::vector<std::string> begun;
  std::copy_if(names.begin(), names.end(), std::back_inserter(begun),
               [&](const std::string& name) { return name.starts_with(unknown); });
  if (!begun.empty()) {
    const std::string& shortest = *std::min_element(
        begun.begin(), begun.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    if (std::all_of(begun.begin(), begun.end(), [&](const std::string& name) { return name.starts_with(shortest); })) {
      return shortest;
    }
  }
  const size_t limit = unknown.size() <= 6 ? 1 : 2;
  std::optional<std::string> nearest;
  size_t best = limit + 1;
  bool tied = false;
  for (const std::string& name : names) {
    const size_t distance = Distance(unknown, name);
    if (distance < best) {
      best = distance;
      nearest = name;
      tied = false;
    } else if (distance == best) {
      tied = true;
    }
  }
  if (tied) return std::nullopt;
  return nearest;
}

// CLI11's finding in the program's words, from what the parse left: the
// options given, the declared exclusions and requirements, the arguments
// nothing took.
std::string ParseErrorMessage(const CLI::App& app, const CLI::ParseError& error) {
  const std::vector<const CLI::Option*> options = app.get_options();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // After "--" every argument is a value, whatever it looks like.
    const std::vector<std::string> extras = app.remaining();
    const bool after_marker = extras.size() > 1 && extras.front() == "--";
    const std::string& extra = extras.at(after_marker ? 1 : 0);
    if (!after_marker && extra.starts_with('-') && extra != "-") {
      if (const std::optional<std::string> nearest = NearestOption(app, extra)) {
        return Say("unknown option '%s'; did you mean %s?", Echo(extra), *nearest);
      }
      return Say("unknown option '%s'", Echo(extra));
    }
    return Say("unexpected argument '%s'", Echo(extra));
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    for (const CLI::Option* option : options) {
      for (const CLI::Option* other : option->get_excludes()) {
        if (option->count() != 0 && other->count() != 0) {
          return Say("%s and %s cannot be used together", option->get_name(), other->get_name());
        }
      }
    }
  }
  if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
    for (const CLI::Option* option : options) {
      for (const CLI::Option* need : option->get_needs()) {
        if (option->count() != 0 && need->count() == 0) return Say("%s needs %s", option->get_name(), need->get_name());
      }
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    for (const CLI::Option* option : options) {
      if (option->count() > 1 && option->get_multi_option_policy() != CLI::MultiOptionPolicy::TakeAll) {
        return Say("%s is given more than once", option->get_name());
      }
    }
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    for (const CLI::Option* option : options) {
      if (option->count() == 0) continue;
      const std::string value = option->results().empty() ? std::string() : option->results().front();
      if (option->get_name() == "--eol" && value != "lf" && value != "crlf") {
        return Say("--eol takes lf or crlf, not '%s'", Echo(value));
      }
      if (option->get_name() == "--output" && value.empty()) return Say("--output needs a file name");
    }
  }
  return error.what();
}

std::unique_ptr<CLI::App> MakeApp(Raw& raw, Declared* declared) {
  auto app = std::make_unique<CLI::App>("", kProgram);
  *declared = Declare(*app, raw);
  return app;
}

}  // namespace

std::string RefusalMessage(const Refusal& refusal, const Job& job) {
  using Reason = Refusal::Reason;
  switch (refusal.reason) {
    // The generator's refusals: the window's texts in its translation.
    case Reason::NoTemplate: return Say("the template is empty");
    case Reason::NoStart: return Say("--start is empty: give the first value of the range");
    case Reason::NoEnd: return Say("--end is empty: give the last value of the range");
    case Reason::ListNotUtf8: return NotUtf8Line(job.listNames[refusal.variable], refusal.line);
    case Reason::ListLineTooLong: {
      const std::string& path = job.listNames[refusal.variable];
      const std::string line = std::to_string(refusal.line);
      const std::string limit = std::to_string(refusal.limit);
      if (path == "-") return Say("the list on standard input: line %s is longer than %s bytes", line, limit);
      return Say("list file '%s': line %s is longer than %s bytes", Echo(path), line, limit);
    }
    case Reason::ListLineOutOfMemory: {
      const std::string& path = job.listNames[refusal.variable];
      const std::string line = std::to_string(refusal.line);
      if (path == "-") return Say("the list on standard input: line %s does not fit in memory", line);
      return Say("list file '%s': line %s does not fit in memory", Echo(path), line);
    }
    case Reason::ListUnreadable: {
      const std::string& path = job.listNames[refusal.variable];
      if (path == "-") return Say("--list: cannot read standard input: %s", std::strerror(refusal.error));
      return Say("--list: cannot read '%s': %s", Echo(path), std::strerror(refusal.error));
    }
    // Every other refusal is a usage error found before.
    default: return Say("the request cannot be generated");
  }
}

std::vector<std::string> WarningsAfterTheRun(const Job& job) {
  std::vector<std::string> warnings;
  for (const std::unique_ptr<FileStream>& stream : job.listStreams) {
    if (stream->ReadEmpty()) warnings.push_back(EmptyListWarning(stream->path()));
  }
  return warnings;
}

std::string HelpText() {
  Raw raw;
  Declared declared{};
  return MakeApp(raw, &declared)->help();
}

std::variant<Job, Finished> ReadCommandLine(const std::vector<std::string>& args) {
  Raw raw;
  Declared declared{};
  const std::unique_ptr<CLI::App> app = MakeApp(raw, &declared);
  const std::vector<std::string> options(args.begin() + (args.empty() ? 0 : 1), args.end());
  auto usage_error = [&](const std::string& message) {
    return Finished{kExitUsage, "",
                    std::string(kProgram) + ": " + ClipArguments(message, options) + "\n" +
                        Say("Try '%s --help' for more information.", kProgram) + "\n"};
  };
  if (options.empty()) {
    return Finished{kExitUsage, "", UsageLines() + Say("Try '%s --help' for more information.", kProgram) + "\n"};
  }
  try {
    const std::vector<std::string> split = SplitEmptyValues(*app, options);
    CheckValuesPresent(*app, split);
    std::vector<std::string> reversed(split.rbegin(), split.rend());
    app->parse(reversed);
    return Build(*app, declared, raw);
  } catch (const CLI::CallForHelp&) {
    return Finished{0, app->help(), ""};
  } catch (const CLI::CallForVersion& e) {
    return Finished{0, std::string(e.what()) + "\n", ""};
  } catch (const CLI::ParseError& e) {
    return usage_error(ParseErrorMessage(*app, e));
  } catch (const UsageError& e) {
    return usage_error(e.message);
  } catch (const InputError& e) {
    return Finished{kExitFailure, "", std::string(kProgram) + ": " + e.message + "\n"};
  }
}

}  // namespace plenwick::cli
