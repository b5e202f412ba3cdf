/*
 * Checks and reshapes the raw argument list before CLI11 parses it. CheckValuesPresent only throws
 * UsageError when an option needing a value is followed by nothing, "--" or another option's name.
 * SplitEmptyValues returns a copy where "--name=" becomes "--name" plus an empty argument.
 * Arguments from "--" on are left alone.
 */
#include "cli/argument_fixups.h"

#include "cli/command_line_errors.h"
#include "cli/messages.h"

namespace plenwick::cli {

void CheckValuesPresent(const CLI::App& app, const std::vector<std::string>& args) {
  auto option_of = [&](const std::string& arg) -> const CLI::Option* {
    if (!arg.starts_with('-') || arg == "-") return nullptr;
    return app.get_option_no_throw(arg.substr(0, arg.find('=')));
  };
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") return;
    const CLI::Option* option = option_of(args[i]);
    // Skipped: arguments naming no option, options taking no value, and values given inline after
    // '='.
    if (option == nullptr || option->get_expected_min() == 0 || args[i].find('=') != std::string::npos) continue;
    if (i + 1 == args.size()) throw UsageError{Say("%s needs a value", args[i])};
    // A next argument naming a known option is refused even when meant as the value; one naming no
    // option is taken as the value.
    if (args[i + 1] == "--" || option_of(args[i + 1]) != nullptr) {
      throw UsageError{Say("%1$s needs a value ('%2$s' is an option; write %1$s=VALUE for a value like it)", args[i],
                           Echo(args[i + 1]))};
    }
    ++i;
  }
}

std::vector<std::string> SplitEmptyValues(const CLI::App& app, const std::vector<std::string>& args) {
  std::vector<std::string> split;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      split.insert(split.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    const size_t eq = arg.find('=');
    const CLI::Option* option =
        arg.starts_with("--") && eq != std::string::npos ? app.get_option_no_throw(arg.substr(0, eq)) : nullptr;
    const std::string name = arg.substr(0, eq);
    if (option != nullptr && option->get_expected_max() == 0) throw UsageError{Say("%s takes no value", name)};
    // Example: "--out=" becomes "--out" and ""; "--out=a", "-o=" and unknown names pass unchanged.
    if (option == nullptr || eq + 1 != arg.size()) {
      split.push_back(arg);
      continue;
    }
    split.push_back(name);
    split.emplace_back();
  }
  return split;
}

}  // namespace plenwick::cli
