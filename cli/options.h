// plenwick-batch's command line: the options, declared on CLI11, read into
// the generator's request.
//
// Rules:
//   - No arguments at all: the two usage lines and a hint on stderr, status 2.
//     -h/--help and --version print to stdout, status 0. Every other mistake
//     in the options (unknown, repeated, missing option or value, excluded
//     combination, stray argument, bad value) is reported on stderr with
//     status 2, echoing at most 60 characters of any value; a run that cannot
//     be made (an empty value the generator refuses, a file that cannot be
//     read) has status 1. An option name given where a value is due
//     (--start --end 2) is a missing value; use --name=VALUE for a value that
//     is an option's name, --name= for an empty one.
//   - The single-range options (--variable, --start, --end, --step, --letters,
//     --lower, --width) describe one range; --range and --list describe any
//     number of variables, nested in the order given (the first varies
//     slowest) or, with --zip, advanced together.
//   - --format names the numeral of the single range's numbers, or with
//     NAME=FORMAT of a --range variable's: dec (the default), hex, HEX, oct,
//     bin, roman, ROMAN, chinese, chinese-financial. Bounds and steps stay
//     decimal. A format for letter codes or a list is a usage error, as is
//     padding (--width, a zero-led bound) for a Roman or Chinese numeral and a
//     bound outside the numeral's values (Roman: 1..3999).
//   - --repeat N writes every item N times in a row (N from 1).
//   - A list that is zipped or is the first variable is read as the run goes,
//     in pieces into one buffer; a list nested in another variable is read
//     whole first.
//   - --table FILE adds a variable per column of a CSV file (--table-format
//     tsv: tab-separated), named by its header cell in the --table-names
//     pattern ('{*}': the column "city" is {city}); the columns move together,
//     a row per item, and nest or zip with the other variables as one list
//     does (streamed when zipped or first, held otherwise). --table-encoding
//     GB18030 reads a table written in that character set. A bad header or
//     row is refused with the file, row and column named (status 1).
//   - Files (--template-file, --variable-file, --separator-file, --list) are
//     UTF-8; "-" reads standard input, at most once. A byte-order mark at the
//     start is dropped. --output - writes to standard output.
//
// Example:
//   ReadCommandLine({"plenwick-batch", "--range", "{r}=A..B", "--range", "{c}=1..2", "--template", "{r}{c}"})
//   gives a Job whose request yields "A1\nA2\nB1\nB2".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/input_file.h"
#include "core/generate.h"

namespace plenwick::cli {

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Where a variable of the request came from on the command line, so that a
// refusal names the option and the text at fault.
struct VariableSource {
  std::string option;     // "--range 'n=1..5'", "--list 'x=a.txt'"; empty for the single range
  std::string listPath;   // a list's file ("-": standard input)
  std::string stepText;   // the step as written
  std::string firstText;  // the bounds as written
  std::string lastText;
  std::string widthText;      // the single range's --width as written
  std::string paddingBound;   // a --range's zero-led bound that sets its width
  std::string formatOption;   // the --format that chose its numeral, as messages name it
  std::string tableEncoding;  // a table's character set
};

// A run to make: the request, or the generator's refusal of it. The request
// views the template in templateBytes and the lists in listFiles and
// listStreams (held apart, so the views survive moving the job).
struct Job {
  std::unique_ptr<std::string> templateBytes;  // UTF-8, line breaks as asked
  Request request;
  std::optional<Refusal> refusal;                         // refused with status 1: RefusalMessage
  std::vector<std::unique_ptr<FileBytes>> listFiles;      // the bytes the lists held whole view
  std::vector<std::unique_ptr<FileStream>> listStreams;   // the files streamed lists read
  std::vector<std::unique_ptr<FileStream>> tableStreams;  // the files tables read (streamed or held)
  std::vector<VariableSource> sources;                    // per variable of the request
  std::string repeatText;                                 // --repeat as written
  std::optional<std::string> output;                      // a path; none: standard output
  std::optional<std::string> outputEach;                  // --output-each's PATH-TEMPLATE
  bool noClobber = false;
  std::optional<bool> progress;       // --progress, --no-progress; none: on a terminal
  std::vector<std::string> warnings;  // for stderr; the run goes on
};

// The words for each of the generator's refusals (Check's, and a streamed
// list's on the way), naming the option and the text at fault, and whether
// it is a usage mistake (status 2, with the hint to try --help) or a batch
// that cannot be made (status 1).
struct RefusalWords {
  std::string message;  // without the program's name
  bool usage = false;
};
[[nodiscard]] RefusalWords WordRefusal(const Refusal& refusal, const Job& job);

// The message of a refusal of status 1, as WordRefusal words it.
[[nodiscard]] inline std::string RefusalMessage(const Refusal& refusal, const Job& job) {
  return WordRefusal(refusal, job).message;
}

// Warnings known once the batch is written: the streamed lists that had no
// lines (a list held whole is warned about before).
[[nodiscard]] std::vector<std::string> WarningsAfterTheRun(const Job& job);

// What to print when there is nothing to generate (help, version, errors).
struct Finished {
  int status = 0;
  std::string out;  // for stdout
  std::string err;  // for stderr
};

[[nodiscard]] std::variant<Job, Finished> ReadCommandLine(const std::vector<std::string>& args);

// The text of --help, for the manual page and the tests.
[[nodiscard]] std::string HelpText();

}  // namespace plenwick::cli
