// plenwick-batch's --help, laid out for an 80-column terminal: the usage,
// the options with their descriptions wrapped beside them, and the notes
// below wrapped by display width (a Chinese character takes two columns).
// The manual page is made from it by help2man, so the layout follows the
// GNU convention help2man reads ("Usage:", "  or:", "-h, --help").
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace plenwick::cli {

inline constexpr size_t kHelpWidth = 79;

// The two usage lines, each ending with a line break.
[[nodiscard]] std::string UsageLines();

// What --help prints between the options and the end: paragraphs wrapped to
// fit kHelpWidth.
[[nodiscard]] std::string HelpNotes();

// The program's one-sentence description, wrapped.
[[nodiscard]] std::string HelpDescription();

// Lays out the help of an app as described above.
[[nodiscard]] std::shared_ptr<CLI::Formatter> MakeHelpFormatter();

// `text` broken at blanks into lines of at most `width` display columns
// (longer words stand alone), each ending with a line break.
// Example: Wrap("aa bb cc", 5) gives "aa bb\ncc\n".
[[nodiscard]] std::string Wrap(std::string_view text, size_t width);

}  // namespace plenwick::cli
