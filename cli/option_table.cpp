/*
 * Declares every option on one CLI11 app, binding each to a field of Raw that the parse fills, and
 * keeps in Declared the options that the later reading and the error wording inspect. Declaration
 * ends by wiring exclusions and requirements, so CLI11 itself rejects conflicting combinations
 * during the parse. The parse writes into the Raw given to MakeApp, so that Raw must live as long
 * as the app is used.
 */
#include "cli/option_table.h"

#include "cli/help.h"
#include "cli/messages.h"
#include "cli/table_encoding.h"
#include "core/numeral.h"
#include "plenwick_version.h"

namespace plenwick::cli {
namespace {

Declared Declare(CLI::App& app, Raw& o) {
  // -h and --help raise CallForHelp in the parse, which ReadCommandLine turns into the help text
  // on stdout with status 0.
  app.set_help_flag("-h,--help", "print this help and exit");
  // This text is what ReadCommandLine prints from CallForVersion's what().
  app.set_version_flag("--version", std::string("plenwick-batch ") + PLENWICK_VERSION, "print the version and exit");
  app.formatter(MakeHelpFormatter());
  // Value-initialised so every pointer starts null; each field is assigned below, while --letters,
  // --lower, --zip and --eol stay local.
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
  // The Throw policy makes a repeated flag an ArgumentMismatch, which ParseErrorMessage words as
  // given more than once because the policy is not TakeAll.
  CLI::Option* lower = app.add_flag("--lower", o.lower, "single range: write letter codes in small letters")
                           ->option_text(" ")
                           ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  d.width =
      app.add_option("--width", o.width, "single range: zero-pad numbers to N characters, 0..50")->option_text("N");
  // Each --range takes exactly one value, and repeats append to o.ranges in order; without extra
  // args, a second word after the value is left over and reported as an unexpected argument.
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
  d.table = app.add_option("--table", o.tables,
                           "the rows of a CSV file, its first row naming the columns, each column a variable "
                           "{NAME} (repeatable; '-': stdin)")
                ->option_text("FILE")
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                ->expected(1)
                ->allow_extra_args(false);
  d.table_format = app.add_option("--table-format", o.table_format,
                                  "csv (RFC 4180, the default) or tsv (tab-separated, quoted alike)")
                       ->option_text("csv|tsv")
                       ->check(CLI::IsMember({"csv", "tsv"}));
  // The help shows only the first two encodings, while the check accepts every entry of
  // kTableEncodings.
  d.table_encoding =
      app.add_option("--table-encoding", o.table_encoding, "the tables' character set (default UTF-8)")
          ->option_text(std::string(kTableEncodings[0]) + "|" + kTableEncodings[1])
          ->check(CLI::IsMember(std::vector<std::string>(std::begin(kTableEncodings), std::end(kTableEncodings))));
  d.table_names = app.add_option("--table-names", o.table_names,
                                 "the variables' names, '*' standing for a column's name (default '{*}')")
                      ->option_text("PATTERN");
  CLI::Option* zip = app.add_flag("--zip", o.zip, "advance the variables together instead of nesting them")
                         ->option_text(" ")
                         ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  // NumeralNames lists the numeral names for the help text, joined with commas and a final "or".
  d.format = app.add_option("--format", o.formats,
                            "write the single range's numbers, or with NAME= a --range variable's, as " +
                                NumeralNames(nullptr, ", ", " or ") + " (repeatable; see below)")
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
  // Not kept in Declared; a value other than lf or crlf is worded by ParseErrorMessage from the
  // option's name.
  app.add_option("--eol", o.eol, "the line break between items and for the template's line breaks (default lf)")
      ->option_text("lf|crlf")
      ->check(CLI::IsMember({"lf", "crlf"}));
  // The validator rejects by returning a non-empty text, so an empty path is a ValidationError,
  // which ParseErrorMessage words as --output needing a file name.
  d.output =
      app.add_option("--output", o.output,
                     "write to PATH instead of stdout (\"-\": stdout): a file atomically (in place when it has "
                     "more than one hard link or is another user's in a sticky folder), through symbolic links, "
                     "devices and FIFOs directly")
          ->option_text("PATH")
          ->check(CLI::Validator([](const std::string& path) { return path.empty() ? "empty" : ""; }, "", "non-empty"));

  d.output_each =
      app.add_option("--output-each", o.output_each,
                     "write each item to a file of its own, PATH-TEMPLATE with the variables replaced "
                     "('letters/{name}.txt'); see below")
          ->option_text("PATH-TEMPLATE")
          ->check(CLI::Validator([](const std::string& path) { return path.empty() ? "empty" : ""; }, "", "non-empty"));
  d.no_clobber = app.add_flag("--no-clobber", o.no_clobber,
                              "with --output-each: refuse the run, writing nothing, if a file exists already")
                     ->option_text(" ")
                     ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  d.progress = app.add_flag("--progress", o.progress,
                            "show progress on stderr even when it is not a terminal (default: on a terminal)")
                   ->option_text(" ")
                   ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  d.no_progress = app.add_flag("--no-progress", o.no_progress, "show no progress, even on a terminal")
                      ->option_text(" ")
                      ->multi_option_policy(CLI::MultiOptionPolicy::Throw);

  d.template_text->excludes(d.template_file);
  d.progress->excludes(d.no_progress);
  // With a file per item there is nothing to join, so the options that shape a single joined
  // output are refused together with --output-each.
  for (CLI::Option* joined : {d.output, d.separator, d.separator_file, d.repeat}) d.output_each->excludes(joined);
  // --no-clobber alone is a RequiresError, worded "--no-clobber needs --output-each".
  d.no_clobber->needs(d.output_each);
  d.variable->excludes(d.variable_file);
  d.separator->excludes(d.separator_file);
  // Each single-range option rules out every multi-variable form; --start 1 --range n=1..2 is
  // reported as "--start and --range cannot be used together", since --start is declared first.
  for (CLI::Option* single : {d.variable, d.variable_file, d.start, d.end, d.step, letters, lower, d.width}) {
    single->excludes(d.range);
    single->excludes(d.list);
    single->excludes(d.table);
    single->excludes(zip);
  }
  // Table settings mean nothing without a --table to apply them to.
  for (CLI::Option* table_option : {d.table_format, d.table_encoding, d.table_names}) table_option->needs(d.table);
  lower->needs(letters);
  // Letter codes take neither padding nor a numeral, so --width and --format exclude --letters.
  d.width->excludes(letters);
  d.format->excludes(letters);
  return d;
}

}  // namespace

// declared must point at a Declared; the app owns its options, so those pointers are valid only
// while the returned app lives.
std::unique_ptr<CLI::App> MakeApp(Raw& raw, Declared* declared) {
  auto app = std::make_unique<CLI::App>("", kProgram);
  *declared = Declare(*app, raw);
  return app;
}

}  // namespace plenwick::cli
