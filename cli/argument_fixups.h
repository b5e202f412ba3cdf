// What the command line is made into before CLI11 parses it, where CLI11's
// own reading differs from ours.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace plenwick::cli {

// An option's name given where a value is due: that value is missing
// (UsageError).
void CheckValuesPresent(const CLI::App& app, const std::vector<std::string>& args);

// "--name=" is an empty value. CLI11 reads an empty "=VALUE" as no value and
// takes the next argument instead, so the value is passed on as an argument
// of its own, where CLI11 takes it as it is. A flag takes no value at all
// (CLI11 would read --zip=false as no --zip): UsageError.
[[nodiscard]] std::vector<std::string> SplitEmptyValues(const CLI::App& app, const std::vector<std::string>& args);

}  // namespace plenwick::cli
