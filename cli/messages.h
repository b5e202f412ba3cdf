// What plenwick-batch says on stderr, in the user's language: English
// messages, translated through gettext from the catalogues in po/.
//
// Rules:
//   - Every message starts with the program's name ("plenwick-batch: ...").
//     Options, values and paths in it are never translated.
//   - A message is written once, in English, as a printf format whose
//     arguments are strings ("%s"; a translation may reorder them as "%2$s").
//   - Under a locale without a catalogue (C, C.UTF-8, en_*) the English text
//     is used as it is.
//
// Example:
//   Say("--start is missing: give the first value of the range")
//   under zh_CN.UTF-8: "--start 缺失：请给出范围的初始值"
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plenwick::cli {

inline constexpr const char* kProgram = "plenwick-batch";

// Puts the locale of the environment in force for messages and binds the
// catalogues, found next to the program (../share/locale from its folder)
// or, failing that, where they are installed.
void SetUpMessages();

// The translation of `english`, or `english` itself.
[[nodiscard]] const char* Tr(const char* english);

// Marks a text for translation where it is defined, to be translated (Tr)
// where it is used.
#define N_(english) english

namespace detail {
[[nodiscard]] std::string FormatArguments(const char* format, const std::vector<std::string_view>& arguments);
}  // namespace detail

// The translation of `format`, its %s filled in order (or by number) with
// `arguments`.
template <typename... Arguments>
[[nodiscard]] std::string Say(const char* format, const Arguments&... arguments) {
  return detail::FormatArguments(Tr(format), {std::string_view(arguments)...});
}

inline constexpr size_t kEchoLimit = 60;

// At most kEchoLimit bytes of a value (an option's value, a path) for a
// message, cut at a character, "..." marking the cut.
[[nodiscard]] std::string Echo(std::string_view value);

// "plenwick-batch: MESSAGE\n" on stderr.
void Report(const std::string& message);

}  // namespace plenwick::cli
