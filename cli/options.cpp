/*
 * Turns argv into a Job or into text to print. Each call builds a fresh app, splits empty values,
 * checks that values are present, parses, and then builds the Job, mapping each CLI11 or program
 * exception to a Finished with its status. HelpText builds a throwaway app only to render its
 * help.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/argument_fixups.h"
#include "cli/command_line_errors.h"
#include "cli/help.h"
#include "cli/job_builder.h"
#include "cli/messages.h"
#include "cli/option_table.h"
#include "cli/parse_errors.h"

namespace plenwick::cli {

std::string HelpText() {
  Raw raw;
  Declared declared{};
  return MakeApp(raw, &declared)->help();
}

std::variant<Job, Finished> ReadCommandLine(const std::vector<std::string>& args) {
  Raw raw;
  Declared declared{};
  const std::unique_ptr<CLI::App> app = MakeApp(raw, &declared);
  // argv[0] is the program's name, not an option.
  const std::vector<std::string> options(args.begin() + (args.empty() ? 0 : 1), args.end());
  auto usage_error = [&](const std::string& message) {
    return Finished{kExitUsage, "",
                    std::string(kProgram) + ": " + ClipArguments(message, options) + "\n" +
                        Say("Try '%s --help' for more information.", kProgram) + "\n"};
  };
  if (options.empty()) {
    return Finished{kExitUsage, "", UsageLines() + Say("Try '%s --help' for more information.", kProgram) + "\n"};
  }
  try {
    const std::vector<std::string> split = SplitEmptyValues(*app, options);
    CheckValuesPresent(*app, split);
    // CLI11's vector overload of parse consumes arguments from the back, so they are passed in
    // reverse.
    std::vector<std::string> reversed(split.rbegin(), split.rend());
    app->parse(reversed);
    return Build(*app, declared, raw);
  } catch (const CLI::CallForHelp&) {
    return Finished{0, app->help(), ""};
  } catch (const CLI::CallForVersion& e) {
    return Finished{0, std::string(e.what()) + "\n", ""};
  } catch (const CLI::ParseError& e) {
    return usage_error(ParseErrorMessage(*app, e));
  } catch (const UsageError& e) {
    return usage_error(e.message);
  } catch (const InputError& e) {
    // A file that cannot be read gives status 1, with no --help hint.
    return Finished{kExitFailure, "", std::string(kProgram) + ": " + e.message + "\n"};
  }
}

}  // namespace plenwick::cli
