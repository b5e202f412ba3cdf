// CLI11's findings in the program's words, with a suggestion for an unknown
// option.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace plenwick::cli {

// Every long argument quoted in a parser message, shortened.
[[nodiscard]] std::string ClipArguments(std::string message, const std::vector<std::string>& args);

// The option an unknown one was most likely meant to be: the shortest of
// those it begins when that one begins all the others (--sep: --separator),
// else the one nearest within one edit for a short name, two for a longer
// one; none when two are as near.
[[nodiscard]] std::optional<std::string> NearestOption(const CLI::App& app, std::string unknown);

// CLI11's finding in the program's words, from what the parse left: the
// options given, the declared exclusions and requirements, the arguments
// nothing took.
[[nodiscard]] std::string ParseErrorMessage(const CLI::App& app, const CLI::ParseError& error);

}  // namespace plenwick::cli
