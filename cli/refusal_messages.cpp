/*
 * Turns the command line's refusals and warnings into messages for the user through Say, with Echo
 * around each path, name or text the user gave. A path of "-" is worded as standard input.
 * WordRefusal picks a message for each Refusal reason and marks it as a usage mistake (status 2)
 * or a failure (status 1). WarningsAfterTheRun reads the state the job's list streams and streamed
 * tables are left in and warns for each one that held nothing.
 */
#include "cli/refusal_messages.h"

#include <cstring>

#include "cli/messages.h"
#include "cli/system.h"
#include "core/utf.h"

namespace plenwick::cli {

std::string NotUtf8Line(const std::string& path, uint64_t line) {
  if (path == "-") return Say("the list on standard input: line %s is not valid UTF-8", std::to_string(line));
  return Say("list file '%s': line %s is not valid UTF-8", Echo(path), std::to_string(line));
}

std::string EmptyListWarning(const std::string& path) {
  if (path == "-") return Say("the list on standard input has no lines; the batch is empty");
  return Say("the list '%s' has no lines; the batch is empty", Echo(path));
}

std::string EmptyTableWarning(const std::string& path) {
  if (path == "-") return Say("the table on standard input has no rows; the batch is empty");
  return Say("the table '%s' has no rows; the batch is empty", Echo(path));
}

std::string TableFaultMessage(const std::string& path, const TableFault& fault, const std::vector<std::string>& names,
                              const std::string& encoding) {
  using Kind = TableFault::Kind;
  // file names the table at the head of every message below.
  const std::string file = path == "-" ? Say("the table on standard input") : Say("table file '%s'", Echo(path));
  const std::string row = std::to_string(fault.row);
  // "row 5, column 2 ('city')", the name once the header is read.
  std::string where = Say("row %s", row);
  // Column 0 means no column is known, so only the row is given. The header's name is added only
  // past row 1, where the header has been read, and only for a column within the names read; a row
  // with more fields than names gets the number alone.
  if (fault.column != 0) {
    const std::string column = std::to_string(fault.column);
    where = fault.column <= names.size() && fault.row > 1
                ? Say("row %s, column %s ('%s')", row, column, Echo(names[fault.column - 1]))
                : Say("row %s, column %s", row, column);
  }
  switch (fault.kind) {
    case Kind::None: break;
    case Kind::NoHeader: return Say("%s: no header row names the columns", file);
    case Kind::EmptyName: return Say("%s: %s: the header cell is empty; every column needs a name", file, where);
    case Kind::DuplicateName:
      // fault.count here is the earlier column that already holds the name.
      return Say("%s: %s: the name is column %s's already", file, where, std::to_string(fault.count));
    case Kind::NameWithLineBreak: return Say("%s: %s: the header cell holds a line break", file, where);
    case Kind::UnclosedQuote: return Say("%s: %s: the quote opened here is never closed", file, where);
    case Kind::TextAfterQuote:
      return Say("%s: %s: text follows the closing quote (a quote inside a quoted field is written twice)", file,
                 where);
    case Kind::FieldCount:
      // fault.count is the fields found in the row, set against the header's column count.
      return Say("%s: %s: %s fields, but the header names %s columns", file, where, std::to_string(fault.count),
                 std::to_string(names.size()));
    case Kind::NotInEncoding: return Say("%s: %s: the bytes are not valid %s", file, where, encoding);
    // The limit shown is kMaxListLineBytes.
    case Kind::RowTooLong: return Say("%s: %s is longer than %s bytes", file, where, std::to_string(kMaxListLineBytes));
    case Kind::OutOfMemory: return Say("%s: %s does not fit in memory", file, where);
    case Kind::Unreadable:
      // A read error is worded after the --table option and the path, with no row or column.
      if (path == "-") return Say("--table: cannot read standard input: %s", ErrorText(fault.error));
      return Say("--table: cannot read '%s': %s", Echo(path), ErrorText(fault.error));
  }
  return file;  // not reached: every kind is worded above
}

std::string AbsentWarning(std::u16string_view name) {
  return Say("the variable '%s' does not occur in the template", Echo(Utf8FromUtf16(name)));
}

namespace {

// A usage mistake: status 2.
RefusalWords Usage(std::string message) { return {std::move(message), true}; }
// A batch that cannot be made as asked: status 1.
RefusalWords Failure(std::string message) { return {std::move(message), false}; }

// "--step" for the single range, "--range 'n=1..9..0': the step" for a --range.
std::string StepSubject(const VariableSource& source) {
  // An empty option means the single range, named by --step; a --range is named by its own option
  // text.
  return source.option.empty() ? std::string("--step") : Say("%s: the step", source.option);
}

RefusalWords WidthRefusal(const VariableSource& source, int32_t width) {
  // An empty option means the single range, whose --width text is refused; otherwise the width
  // came from a zero-led bound of a --range, so that bound and the width it gives are named.
  if (source.option.empty()) {
    return Usage(
        Say("--width takes a whole number from 0 to %s, not '%s'", std::to_string(kMaxWidth), Echo(source.widthText)));
  }
  return Usage(Say("%s: a zero-led bound pads to the width of '%s', %s characters; the most is %s", source.option,
                   Echo(source.paddingBound), std::to_string(width), std::to_string(kMaxWidth)));
}

// A bound outside its numeral's values: the bound at fault, named by its
// option (the single range) or by the --format that chose the numeral.
RefusalWords BoundRefusal(const VariableSource& source, const Variable& v) {
  // The first bound is blamed when it lies outside the numeral's min..max; otherwise the last one
  // is: first 5 inside and last 9000 above max names 9000.
  const bool first_at_fault = v.first < v.numeral.min() || v.first > v.numeral.max();
  const int32_t bound = first_at_fault ? v.first : v.last;
  std::string subject = source.formatOption;
  // A --format that chose the numeral is the subject first; else the single range's --start or
  // --end, whichever bound is at fault, or the --range option.
  if (subject.empty()) subject = source.option.empty() ? (first_at_fault ? "--start" : "--end") : source.option;
  return Usage(Say("%s: %s has no Roman numeral; they run from %s to %s", subject, std::to_string(bound),
                   std::to_string(v.numeral.min()), std::to_string(v.numeral.max())));
}

}  // namespace

RefusalWords WordRefusal(const Refusal& refusal, const Job& job) {
  using Reason = Refusal::Reason;
  // When refusal.variable is past job.sources, this empty VariableSource is read, so source's
  // fields are empty rather than read out of range.
  static const VariableSource kNone;
  const VariableSource& source = refusal.variable < job.sources.size() ? job.sources[refusal.variable] : kNone;
  // variable is null in that case; RepeatedName, WidthOutOfRange, BoundOutOfRange and
  // TableRowFault dereference it unchecked, so they need refusal.variable in range.
  const Variable* variable =
      refusal.variable < job.request.variables.size() ? &job.request.variables[refusal.variable] : nullptr;
  // path is the source's list or table path, empty when no source matches.
  const std::string& path = source.listPath;
  switch (refusal.reason) {
    // An empty template, the list and table faults and TooLarge are failures; the option mistakes
    // are usage.
    case Reason::NoTemplate: return Failure(Say("the template is empty"));
    case Reason::NoVariables: return Usage(Say("nothing to run over: give --start and --end, or --range or --list"));
    case Reason::RepeatedName:
      return Usage(Say("the variable '%s' is given twice", Echo(Utf8FromUtf16(variable->name))));
    case Reason::ZeroStep:
      return Usage(
          Say("%s takes a whole number from 1 to 2147483647, not '%s'", StepSubject(source), Echo(source.stepText)));
    case Reason::WidthOutOfRange: return WidthRefusal(source, variable->width);
    case Reason::BoundOutOfRange: return BoundRefusal(source, *variable);
    case Reason::ZeroRepeat:
      return Usage(Say("--repeat takes a whole number from 1 to 2147483647, not '%s'", Echo(job.repeatText)));
    case Reason::NestedStreamedList:
      return Usage(Say("%s: a list nested in another variable cannot be read as the run goes", source.option));
    case Reason::TableColumnsApart: return Usage(Say("%s: a table's columns must follow one another", source.option));
    case Reason::TableRowFault:
      // The table's own fault and its header names are worded by TableFaultMessage, with the
      // encoding the source gave.
      return Failure(TableFaultMessage(path, variable->table->fault(), variable->table->names(), source.tableEncoding));
    case Reason::ListNotUtf8: return Failure(NotUtf8Line(path, refusal.line));
    // refusal.line is the line at fault and refusal.limit the byte limit it passed.
    case Reason::ListLineTooLong: {
      const std::string line = std::to_string(refusal.line);
      const std::string limit = std::to_string(refusal.limit);
      if (path == "-") return Failure(Say("the list on standard input: line %s is longer than %s bytes", line, limit));
      return Failure(Say("list file '%s': line %s is longer than %s bytes", Echo(path), line, limit));
    }
    case Reason::ListLineOutOfMemory: {
      const std::string line = std::to_string(refusal.line);
      if (path == "-") return Failure(Say("the list on standard input: line %s does not fit in memory", line));
      return Failure(Say("list file '%s': line %s does not fit in memory", Echo(path), line));
    }
    case Reason::ListUnreadable:
      if (path == "-") return Failure(Say("--list: cannot read standard input: %s", ErrorText(refusal.error)));
      return Failure(Say("--list: cannot read '%s': %s", Echo(path), ErrorText(refusal.error)));
    case Reason::TooLarge: return Failure(Say("out of memory"));
  }
  return Failure(Say("out of memory"));  // not reached: every reason is worded above
}

std::vector<std::string> WarningsAfterTheRun(const Job& job) {
  std::vector<std::string> warnings;
  // Each list stream that was read and found empty gives one warning.
  for (const std::unique_ptr<FileStream>& stream : job.listStreams) {
    if (stream->ReadEmpty()) warnings.push_back(EmptyListWarning(stream->path()));
  }
  for (size_t i = 0; i < job.request.variables.size(); ++i) {
    const Variable& v = job.request.variables[i];
    // Only a table's column 0 is checked, so a table spread over several variables warns once; it
    // counts as empty only when streamed, with no row reached and no fault.
    if (v.kind == Variable::Kind::Column && v.column == 0 && v.table->streamed() && !v.table->AtRow() &&
        !v.table->fault()) {
      // The source is read at the same index i as the variable.
      warnings.push_back(EmptyTableWarning(job.sources[i].listPath));
    }
  }
  return warnings;
}

}  // namespace plenwick::cli
