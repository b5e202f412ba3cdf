// The run the options ask for: the request the generator gets, built from
// the options' values and the files they name.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/option_table.h"
#include "cli/options.h"

namespace plenwick::cli {

// The job, or UsageError / InputError.
[[nodiscard]] Job Build(const CLI::App& app, const Declared& d, const Raw& o);

}  // namespace plenwick::cli
