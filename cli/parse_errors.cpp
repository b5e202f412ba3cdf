/*
 * Turns CLI11's parse failures into the program's own messages. ClipArguments shortens long
 * arguments quoted back in a message, and NearestOption suggests a declared option for an unknown
 * one. ParseErrorMessage inspects what the parse left (option counts, exclusions, requirements,
 * leftover arguments) to name the options at fault.
 */
#include "cli/parse_errors.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "cli/messages.h"

namespace plenwick::cli {
namespace {

// Edits, deletions, insertions and swaps of neighbours that turn `a` into `b`
// (the optimal string alignment distance).
size_t Distance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i bytes of a and the first j bytes of b.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap of neighbours costs one: --lsit to --list is 1, not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::string ClipArguments(std::string message, const std::vector<std::string>& args) {
  std::vector<std::string> long_args;
  for (const std::string& a : args) {
    if (a.size() > kEchoLimit) long_args.push_back(a);
  }
  // Longest first, so an argument containing a shorter one is replaced before the shorter can cut
  // it apart; Echo's result is shorter than its argument, so the loop below always ends.
  std::sort(long_args.begin(), long_args.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const std::string& a : long_args) {
    for (size_t at; (at = message.find(a)) != std::string::npos;) message.replace(at, a.size(), Echo(a));
  }
  return message;
}

std::optional<std::string> NearestOption(const CLI::App& app, std::string unknown) {
  // Drops an attached value and gives a single-dash word a second dash: -range becomes --range.
  unknown = unknown.substr(0, unknown.find('='));
  if (!unknown.starts_with("--")) unknown.insert(0, "-");  // -range for --range
  // Options are written in small letters: --EOL is --eol.
  std::transform(unknown.begin(), unknown.end(), unknown.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  // A longer form of an option's name (--output-file, --lowercase): the
  // longest name it begins with.
  std::optional<std::string> longer_form;
  for (const std::string& name : names) {
    // The name must be at least two bytes shorter, so --output-file gives --output, while a
    // one-byte slip such as --outputs is left to the distance.
    if (unknown.size() > name.size() + 1 && unknown.starts_with(name) &&
        (!longer_form || name.size() > longer_form->size())) {
      longer_form = name;
    }
  }
  std::vector<std::string> begun;
  std::copy_if(names.begin(), names.end(), std::back_inserter(begun),
               [&](const std::string& name) { return name.starts_with(unknown); });
  if (!begun.empty()) {
    const std::string& shortest = *std::min_element(
        begun.begin(), begun.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    // A prefix is enough when all its matches extend the shortest one: --out gives --output, while
    // --s matches --step, --start and others and gives nothing here.
    if (std::all_of(begun.begin(), begun.end(), [&](const std::string& name) { return name.starts_with(shortest); })) {
      return shortest;
    }
  }
  if (longer_form) return longer_form;
  // Names of up to six bytes, dashes included, allow one edit and longer ones allow two; best
  // starts past the limit, so only names within it are kept.
  const size_t limit = unknown.size() <= 6 ? 1 : 2;
  std::optional<std::string> nearest;
  size_t best = limit + 1;
  bool tied = false;
  for (const std::string& name : names) {
    const size_t distance = Distance(unknown, name);
    if (distance < best) {
      best = distance;
      nearest = name;
      tied = false;
    } else if (distance == best) {
      // Two names equally near give no suggestion, unless a nearer one is found later.
      tied = true;
    }
  }
  if (tied) return std::nullopt;
  return nearest;
}

// CLI11's finding in the program's words, from what the parse left: the
// options given, the declared exclusions and requirements, the arguments
// nothing took.
std::string ParseErrorMessage(const CLI::App& app, const CLI::ParseError& error) {
  const std::vector<const CLI::Option*> options = app.get_options();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // After "--" every argument is a value, whatever it looks like.
    const std::vector<std::string> extras = app.remaining();
    // When "--" comes first, the word after it is reported as an unexpected argument, never as an
    // unknown option.
    const bool after_marker = extras.size() > 1 && extras.front() == "--";
    const std::string& extra = extras.at(after_marker ? 1 : 0);
    // A lone "-" names standard input, so it is an argument, not an option.
    if (!after_marker && extra.starts_with('-') && extra != "-") {
      if (const std::optional<std::string> nearest = NearestOption(app, extra)) {
        return Say("unknown option '%s'; did you mean %s?", Echo(extra), *nearest);
      }
      return Say("unknown option '%s'", Echo(extra));
    }
    return Say("unexpected argument '%s'", Echo(extra));
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&error) != nullptr) {
    // Names the first option, in declaration order, that was given together with one it excludes.
    for (const CLI::Option* option : options) {
      for (const CLI::Option* other : option->get_excludes()) {
        if (option->count() != 0 && other->count() != 0) {
          return Say("%s and %s cannot be used together", option->get_name(), other->get_name());
        }
      }
    }
  }
  if (dynamic_cast<const CLI::RequiresError*>(&error) != nullptr) {
    for (const CLI::Option* option : options) {
      for (const CLI::Option* need : option->get_needs()) {
        if (option->count() != 0 && need->count() == 0) return Say("%s needs %s", option->get_name(), need->get_name());
      }
    }
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    for (const CLI::Option* option : options) {
      // A count above one on an option that does not take all values is a repeat, such as a second
      // --letters.
      if (option->count() > 1 && option->get_multi_option_policy() != CLI::MultiOptionPolicy::TakeAll) {
        return Say("%s is given more than once", option->get_name());
      }
    }
  }
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
    for (const CLI::Option* option : options) {
      if (option->count() == 0) continue;
      const std::string value = option->results().empty() ? std::string() : option->results().front();
      if (option->get_name() == "--eol" && value != "lf" && value != "crlf") {
        return Say("--eol takes lf or crlf, not '%s'", Echo(value));
      }
      if (option->get_name() == "--output" && value.empty()) return Say("--output needs a file name");
    }
  }
  return error.what();
}

}  // namespace plenwick::cli
