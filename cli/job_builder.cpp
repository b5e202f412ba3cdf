#include "cli/job_builder.h"

#include <string>
#include <vector>

#include "cli/command_line_errors.h"
#include "cli/messages.h"
#include "cli/option_inputs.h"
#include "cli/refusal_messages.h"
#include "cli/value_syntax.h"
#include "core/sequence.h"
#include "core/utf.h"

namespace plenwick::cli {
namespace {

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

}  // namespace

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

}  // namespace plenwick::cli
