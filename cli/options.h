// plenwick-batch's command line: the options, declared on CLI11, read into
// the request for one of the two generators.
//
// Rules:
//   - No arguments at all: the usage on stderr, status 2. -h/--help and
//     --version print to stdout, status 0. Every other mistake in the options
//     (unknown, repeated, missing value, excluded combination, bad value) is
//     reported on stderr with status 2, echoing at most 60 characters of any
//     value. An option name given where a value is due (--start --end 2) is a
//     missing value; use --name=VALUE for a value that is an option's name.
//   - The single-range options (--variable, --start, --end, --step, --letters,
//     --lower, --width) describe one range; --range and --list describe any
//     number of variables, nested in the order given (the first varies
//     slowest) or, with --zip, advanced together.
//   - A plain single range (step 1, no padded negative value) goes to the
//     single-range generator, everything else to the several-variable one.
//   - Files (--template-file, --variable-file, --separator-file, --list) are
//     UTF-8; "-" reads standard input, at most once. A byte-order mark at the
//     start is dropped.
//
// Example:
//   ReadCommandLine({"plenwick-batch", "--range", "{r}=A..B", "--range", "{c}=1..2", "--template", "{r}{c}"})
//   gives a Job whose multi request yields "A1\nA2\nB1\nB2".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/input_file.h"
#include "core/batch.h"
#include "core/multi_batch.h"

namespace plenwick::cli {

inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;

// A run to make: exactly one of the two requests is set, and views the
// template in templateBytes and the list files in listFiles (held apart, so
// the views survive moving the job).
struct Job {
  std::unique_ptr<std::string> templateBytes;  // UTF-8, line breaks as asked
  std::optional<GenerationRequest> single;
  std::optional<MultiRequest> multi;
  std::vector<std::unique_ptr<FileBytes>> listFiles;  // the bytes the lists view
  std::optional<std::string> output;                  // a path; none: standard output
  std::vector<std::string> warnings;                  // for stderr; the run goes on
};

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
