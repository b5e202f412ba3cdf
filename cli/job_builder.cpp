/*
 * Turns the parsed options into a Job: Build reads the template from text or file, checks it is
 * UTF-8, sets its line breaks, picks the separator and repeat count, then builds the variables
 * with BuildSingle when no --range, --list or --table is given, and with BuildSeveral otherwise.
 * BuildSeveral walks the options in command-line order, so the variables keep that order, and
 * ApplyFormats attaches NAME=FORMAT afterwards. job.sources stays parallel to
 * job.request.variables, one source per variable, and both ApplyFormats and the absence warnings
 * index them by the same position. Check then judges the request, and only a refusal worded as a
 * usage error is thrown.
 */
#include "cli/job_builder.h"

#include <string>
#include <vector>

#include "cli/command_line_errors.h"
#include "cli/messages.h"
#include "cli/option_inputs.h"
#include "cli/refusal_messages.h"
#include "cli/table_encoding.h"
#include "cli/value_syntax.h"
#include "core/sequence.h"
#include "core/utf.h"

namespace plenwick::cli {
namespace {

// What every run shares: the template, the separator, the output.
struct Common {
  // Chooses CR LF or LF for the template, the default separator and the names read.
  bool crlf = false;
  // The default line break of the chosen kind, replaced by --separator or --separator-file.
  std::u16string separator;
};

// The single-range options: one variable over the range.
void BuildSingle(const Declared& d, const Raw& o, const Common& c, Inputs& inputs, Job& job) {
  const std::string& template_bytes = *job.templateBytes;
  // Both missing gets one combined message before the single ones.
  if (d.start->count() == 0 && d.end->count() == 0) {
    throw UsageError{Say("nothing to run over: give --start and --end, or --range or --list")};
  }
  if (d.start->count() == 0) throw UsageError{Say("--start is missing: give the first value of the range")};
  if (d.end->count() == 0) throw UsageError{Say("--end is missing: give the last value of the range")};
  std::string variable_bytes = o.variable;
  if (d.variable_file->count() != 0) {
    // The file replaces any --variable text and must be UTF-8 before it is made a name.
    variable_bytes = inputs.Read(o.variable_file, "--variable-file");
    if (!IsUtf8(variable_bytes)) throw InputError{Say("--variable-file: the file is not valid UTF-8")};
  }
  const std::u16string variable = Name(std::move(variable_bytes), c.crlf, "--variable");
  // The bounds are checked as letters or digits, according to o.letters, before the empty-template
  // return below.
  CheckBound(o.start, o.letters, "--start");
  CheckBound(o.end, o.letters, "--end");
  VariableSource source;
  source.firstText = o.start;
  source.lastText = o.end;
  // The step defaults to 1; stepText is recorded only when --step was given.
  const uint32_t step = d.step->count() != 0 ? Step(o.step, "--step") : 1;
  if (d.step->count() != 0) source.stepText = o.step;
  int32_t width = 0;
  if (d.width->count() != 0) {
    const std::optional<int32_t> w = Whole(o.width, kMaxValue);
    if (!w)
      throw UsageError{
          Say("--width takes a whole number from 0 to %s, not '%s'", std::to_string(kMaxWidth), Echo(o.width))};
    width = *w;
    source.widthText = o.width;
  }
  Numeral numeral = kDecimal;
  if (d.format->count() != 0) {
    // Exactly one --format without '=' is accepted here; "x=F" is refused as --range syntax.
    if (o.formats.size() != 1 || o.formats[0].find('=') != std::string::npos) {
      throw UsageError{Say("--format: a single range takes one --format FORMAT (NAME=FORMAT is for --range)")};
    }
    numeral = Format(o.formats[0], "--format");
    if (d.width->count() != 0 && !Pads(numeral)) {
      throw UsageError{Say("--width pads %s numbers, not '%s'", NumeralList(&Numeral::positional), Echo(o.formats[0]))};
    }
  }
  // This range's own absence warning; Build skips the variable later because its source has no
  // option set.
  if (!template_bytes.empty()) {
    if (variable.empty()) {
      job.warnings.push_back(Say("no --variable is given: every item is the template as it is"));
    } else if (!Contains(template_bytes, Utf8FromUtf16(variable))) {
      job.warnings.push_back(AbsentWarning(variable));
    }
  }
  // Example: an empty --start with an empty template returns with no variable, so Check's refusal
  // of the empty template is what gets reported.
  if (o.start.empty() || o.end.empty()) {
    // An empty template is the generator's refusal, said first.
    if (template_bytes.empty()) return;
    throw InputError{o.start.empty() ? Say("--start is empty: give the first value of the range")
                                     : Say("--end is empty: give the last value of the range")};
  }
  // Each byte of a bound becomes one UTF-16 unit.
  const std::u16string start(o.start.begin(), o.start.end());
  const std::u16string end(o.end.begin(), o.end.end());
  const ValueKind kind = o.letters ? ValueKind::Letters : ValueKind::Digits;
  const int32_t first = *ValueFromText(start, kind);
  const int32_t last = *ValueFromText(end, kind);
  job.request.variables.push_back(
      o.letters ? Variable::Letters(variable, first, last, step, o.lower ? LetterCase::Small : LetterCase::Capitals)
                : Variable::Numbers(variable, first, last, step, width, numeral));
  // Pushed together with the variable, so both vectors stay aligned.
  job.sources.push_back(std::move(source));
}

// NAME=FORMAT of --format, for the --range variables.
void ApplyFormats(const Raw& o, Job& job) {
  // Marks which variables already have a format, so a second one for the same name is refused.
  std::vector<bool> given(job.request.variables.size(), false);
  for (const std::string& definition : o.formats) {
    const std::string what = Say("--format '%s'", Echo(definition));
    // The last '=' splits: "a=b=F" gives the name "a=b" and the format "F"; an empty name is
    // refused.
    const size_t eq = definition.rfind('=');
    if (eq == std::string::npos || eq == 0) throw UsageError{Say("%s: with --range, write NAME=FORMAT", what)};
    const Numeral numeral = Format(std::string_view(definition).substr(eq + 1), what);
    const std::u16string name = Name(definition.substr(0, eq), false, what);
    std::vector<Variable>& variables = job.request.variables;
    size_t i = 0;
    while (i < variables.size() && variables[i].name != name) ++i;
    if (i == variables.size()) throw UsageError{Say("%s: no --range variable has that name", what)};
    Variable& v = variables[i];
    if (v.kind != Variable::Kind::Range) {
      throw UsageError{Say("%s: a format applies to numbers, not to a list", what)};
    }
    if (!v.numeral.positional()) {
      throw UsageError{Say("%s: a format applies to numbers, not to letter codes", what)};
    }
    if (given[i]) throw UsageError{Say("%s: the variable has a format already", what)};
    given[i] = true;
    // A nonzero width comes from a zero-led bound, which only a padding numeral can keep.
    if (v.width != 0 && !Pads(numeral)) {
      throw UsageError{Say("%s: a zero-led bound pads %s numbers only", what, NumeralList(&Numeral::positional))};
    }
    v.numeral = numeral;
    // Same index as the variable, thanks to the parallel vectors.
    job.sources[i].formatOption = what;
  }
}

// --table FILE: a variable per column, named by the --table-names pattern.
// Streamed when zipped or first, held whole otherwise, as a list is.
void AddTable(const std::string& path, const Raw& o, const Common& c, Inputs& inputs, Job& job) {
  Request& m = job.request;
  const std::string what = Say("--table '%s'", Echo(path));
  // Only the first '*' is replaced: "col_*" with column "id" gives "col_id".
  const size_t star = o.table_names.find('*');
  if (star == std::string::npos) {
    throw UsageError{Say("--table-names '%s': write '*' where a column's name goes", Echo(o.table_names))};
  }
  // A streamed table is read once as the run goes; one nested in an earlier variable is repeated
  // for each outer value, so it is held whole.
  const bool streamed = o.zip || m.variables.empty();
  // The stream is stored in the job so the raw pointer captured below stays valid while the job
  // lives.
  job.tableStreams.push_back(inputs.Stream(path, "--table"));
  FileStream* file = job.tableStreams.back().get();
  TableFormat format;
  // Any format other than "tsv" is read with commas.
  format.delimiter = o.table_format == "tsv" ? '\t' : ',';
  format.decode = TableDecoder(o.table_encoding);
  std::variant<std::shared_ptr<Table>, TableFault> opened =
      Table::Open([file](char* buffer, size_t capacity) { return file->Read(buffer, capacity); }, std::move(format));
  if (const auto* fault = std::get_if<TableFault>(&opened)) {
    // Column names are not known yet at open, so none are passed; Hold's faults pass them.
    throw InputError{TableFaultMessage(path, *fault, {}, o.table_encoding)};
  }
  std::shared_ptr<Table> table = std::get<std::shared_ptr<Table>>(std::move(opened));
  if (!streamed) {
    if (const std::optional<TableFault> fault = table->Hold()) {
      throw InputError{TableFaultMessage(path, *fault, table->names(), o.table_encoding)};
    }
    // Only a held table can be known to be empty at this point.
    if (table->rows() == 0) job.warnings.push_back(EmptyTableWarning(path));
  }
  for (size_t column = 0; column < table->names().size(); ++column) {
    std::string name = o.table_names;
    name.replace(star, 1, table->names()[column]);
    // One variable and one source per column, all sharing the same table.
    m.variables.push_back(Variable::Column(Name(std::move(name), c.crlf, what), table, column));
    VariableSource source;
    source.option = what;
    source.listPath = path;
    source.tableEncoding = o.table_encoding;
    job.sources.push_back(std::move(source));
  }
}

// --range, --list and --table, in the order given. A list that is zipped or comes
// first is read as the run goes; one nested in another variable is read whole.
void BuildSeveral(const CLI::App& app, const Declared& d, const Raw& o, const Common& c, Inputs& inputs, Job& job) {
  Request& m = job.request;
  m.combination = o.zip ? Combination::Zip : Combination::Product;
  // CLI11's parse_order lists each occurrence, so these counters step through each option's values
  // in the same order.
  size_t next_range = 0;
  size_t next_list = 0;
  size_t next_table = 0;
  for (const CLI::Option* option : app.parse_order()) {
    if (option == d.table) AddTable(o.tables[next_table++], o, c, inputs, job);
    if (option == d.range) {
      RangeDefinition range = ParseRange(o.ranges[next_range++], c.crlf);
      m.variables.push_back(std::move(range.variable));
      job.sources.push_back(std::move(range.source));
    } else if (option == d.list) {
      const std::string& definition = o.lists[next_list++];
      const size_t eq = definition.find('=');
      const std::string what = Say("--list '%s'", Echo(definition));
      // Name and path must both be non-empty; the first '=' splits, so "w=a=b.txt" names "w" with
      // path "a=b.txt".
      if (eq == std::string::npos || eq == 0 || eq + 1 == definition.size())
        throw UsageError{Say("%s: write NAME=FILE", what)};
      const std::string path = definition.substr(eq + 1);
      const std::u16string name = Name(definition.substr(0, eq), c.crlf, what);
      // Same rule as AddTable: streamed when zipped or first, held otherwise.
      if (o.zip || m.variables.empty()) {
        job.listStreams.push_back(inputs.Stream(path, "--list"));
        FileStream* file = job.listStreams.back().get();
        m.variables.push_back(Variable::List(
            name, ValueList::Streamed([file](char* buffer, size_t capacity) { return file->Read(buffer, capacity); })));
      } else {
        job.listFiles.push_back(inputs.Open(path, "--list"));
        // ListLines views the bytes, which stay valid while job.listFiles holds the FileBytes.
        m.variables.push_back(Variable::List(name, ListLines(job.listFiles.back()->bytes(), path)));
        if (m.variables.back().values.size() == 0) job.warnings.push_back(EmptyListWarning(path));
      }
      VariableSource source;
      source.option = what;
      source.listPath = path;
      job.sources.push_back(std::move(source));
    }
  }
  // Counts variables, not options, so a single table with three columns passes here; the next
  // check refuses it.
  if (o.zip && m.variables.size() < 2) {
    throw UsageError{Say("--zip advances two or more variables together; give another --range or --list")};
  }
  if (o.zip && d.table->count() == 1 && d.range->count() == 0 && d.list->count() == 0) {
    throw UsageError{Say("--zip advances two or more variables together; a table's columns move together already")};
  }
  // Run after all variables exist, because NAME may name a range given later than its --format.
  ApplyFormats(o, job);
}

}  // namespace

Job Build(const CLI::App& app, const Declared& d, const Raw& o) {
  Inputs inputs;
  Job job;
  // "-" is standard output, as every input option's "-" is standard input.
  if (d.output->count() != 0 && o.output != "-") job.output = o.output;
  if (d.output_each->count() != 0) job.outputEach = o.output_each;
  job.noClobber = o.no_clobber;
  // Set only when either flag was given; otherwise the job's default stays.
  if (o.progress || o.no_progress) job.progress = o.progress;
  Common c;
  c.crlf = o.eol == "crlf";
  // The template stays UTF-8, in one buffer the requests view.
  // (Not one conditional expression: mixing the read text with the const
  // option text would copy the file's bytes.)
  if (d.template_text->count() == 0 && d.template_file->count() == 0) {
    throw UsageError{Say("the template is missing: give --template TEXT or --template-file PATH")};
  }
  // Held through unique_ptr, so the buffer keeps its address when the Job is moved or returned.
  job.templateBytes = std::make_unique<std::string>();
  if (d.template_file->count() != 0) {
    *job.templateBytes = inputs.Read(o.template_file, "--template-file");
  } else {
    *job.templateBytes = o.template_text;
  }
  if (!IsUtf8(*job.templateBytes)) {
    // Bad bytes from a file are an input error; bad bytes in the option's own text are a usage
    // error.
    if (d.template_file->count() != 0) throw InputError{Say("--template-file: the file is not valid UTF-8")};
    throw UsageError{Say("--template: the value is not valid UTF-8")};
  }
  // Converted after the UTF-8 check; with crlf, "a\nb" becomes "a\r\nb".
  UseLineBreaks(*job.templateBytes, c.crlf);
  c.separator = c.crlf ? u"\r\n" : u"\n";
  if (d.separator->count() != 0) c.separator = Utf16(o.separator, "--separator");
  // Read after --separator, so the file wins when both are given.
  if (d.separator_file->count() != 0) {
    const std::optional<std::u16string> separator = Utf16FromUtf8(inputs.Read(o.separator_file, "--separator-file"));
    if (!separator) throw InputError{Say("--separator-file: the file is not valid UTF-8")};
    c.separator = *separator;
  }
  job.request.templateUtf8 = *job.templateBytes;
  job.request.separator = c.separator;
  if (d.repeat->count() != 0) {
    const std::optional<int32_t> repeat = Whole(o.repeat, kMaxValue);
    if (!repeat) throw UsageError{Say("--repeat takes a whole number from 1 to 2147483647, not '%s'", Echo(o.repeat))};
    job.request.repeat = static_cast<uint32_t>(*repeat);
    job.repeatText = o.repeat;
  }
  if (d.range->count() == 0 && d.list->count() == 0 && d.table->count() == 0) {
    BuildSingle(d, o, c, inputs, job);
  } else {
    BuildSeveral(app, d, o, c, inputs, job);
  }
  // The generator's rules judge the request; the command line only words
  // what they refuse.
  if (const std::optional<Refusal> refusal = Check(job.request)) {
    // A usage refusal is thrown; any other is kept on the job, which is returned for main to
    // report before opening any output.
    RefusalWords words = WordRefusal(*refusal, job);
    if (words.usage) throw UsageError{std::move(words.message)};
    job.refusal = refusal;
    return job;
  }
  // Indexed like the variables and the sources.
  const std::vector<size_t> occurrences = OccurrenceCounts(job.request);
  for (size_t i = 0; i < occurrences.size(); ++i) {
    // The single range's own warning is given above, with its empty name.
    // A variable that names the files of --output-each is used too.
    const bool names_files = job.outputEach && Contains(*job.outputEach, Utf8FromUtf16(job.request.variables[i].name));
    // Example: --range a=… whose "a" appears neither in the template nor in the --output-each name
    // gets a warning.
    if (occurrences[i] == 0 && !names_files && !job.sources[i].option.empty()) {
      job.warnings.push_back(AbsentWarning(job.request.variables[i].name));
    }
  }
  return job;
}

}  // namespace plenwick::cli
