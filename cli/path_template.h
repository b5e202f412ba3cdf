// --output-each's PATH-TEMPLATE: the folder it names and the rules every
// file's name inside that folder must meet, so that no value can put a file
// outside it.
//
// Rules:
//   - The folder is the template up to the last '/' before the first
//     occurrence of a variable ("letters/{name}.txt": "letters"; "{n}.txt":
//     "."); the rest, with the variables replaced, is the file's name inside
//     it, and may hold folders of its own ("{n}/page.txt").
//   - A value that fills the name may not hold '/' (it would choose the
//     folder), and the name may not be empty, hold a NUL or another control
//     character (U+0000..U+001F, U+007F), start with '/', or have an empty,
//     "." or ".." part, or a part longer than 255 bytes. On Windows, no part
//     may be one the system reserves (system.h: NameTheSystemReserves), so
//     neither a backslash, a drive, a stream nor a device can be named.
//   - Files are then opened relative to the folder, part by part, never
//     through a symbolic link (each_output.h), so a link inside the folder
//     cannot lead out of it either.
//
// Example: SplitPathTemplate("out/{n}/x.txt", {"{n}"}) gives the folder
// "out" and the name template "{n}/x.txt"; with n = "..", CheckFileName
// refuses the name "../x.txt" (DotPart).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plenwick::cli {

struct PathTemplate {
  std::string folder;        // as written, "." when the template starts with a variable
  std::string nameTemplate;  // the rest
};

// `names`: the variables' names, UTF-8.
[[nodiscard]] PathTemplate SplitPathTemplate(std::string_view pathTemplate, const std::vector<std::string>& names);

enum class NameProblem { None, Empty, ControlCharacter, SlashInValue, EmptyPart, DotPart, LongPart, Reserved };

struct NameCheck {
  NameProblem problem = NameProblem::None;
  size_t variable = 0;  // SlashInValue: the value's variable
};

// `name` is a file's name inside the folder; `values` the values of the
// variables, `fills[v]` whether variable v occurs in the name template.
[[nodiscard]] NameCheck CheckFileName(std::string_view name, const std::vector<std::string_view>& values,
                                      const std::vector<bool>& fills);

}  // namespace plenwick::cli
