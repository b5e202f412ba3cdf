// The command line's options, declared on CLI11 once: the source of the
// parse, of --help and of the manual page made from it.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace plenwick::cli {

// The options' values as given, before they are read.
struct Raw {
  std::string template_text, template_file, variable, variable_file, start, end, step, width;
  std::string separator, separator_file, eol = "lf", output, repeat;
  std::string output_each;
  std::string table_format = "csv", table_encoding = "UTF-8", table_names = "{*}";
  bool letters = false, lower = false, zip = false, no_clobber = false, progress = false, no_progress = false;
  std::vector<std::string> ranges, lists, formats, tables;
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
  CLI::Option* output_each;
  CLI::Option* no_clobber;
  CLI::Option* progress;
  CLI::Option* no_progress;
  CLI::Option* range;
  CLI::Option* list;
  CLI::Option* table;
  CLI::Option* table_format;
  CLI::Option* table_encoding;
  CLI::Option* table_names;
  CLI::Option* format;
  CLI::Option* repeat;
};

// An app with every option declared into `raw`; `declared` receives the
// options the reading looks at.
[[nodiscard]] std::unique_ptr<CLI::App> MakeApp(Raw& raw, Declared* declared);

}  // namespace plenwick::cli
