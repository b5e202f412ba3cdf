/*
 * Splits an --output-each template into its folder and the file name below it, and checks each
 * name made from it before a file is opened. SplitPathTemplate cuts at the last '/' before the
 * earliest variable. CheckFileName first refuses a filling value that holds '/', then checks the
 * whole name, then walks it part by part between slashes.
 */
#include "cli/path_template.h"

#include <algorithm>

#include "cli/system.h"

namespace plenwick::cli {

namespace {

constexpr size_t kNameMax = 255;

}  // namespace

PathTemplate SplitPathTemplate(std::string_view path_template, const std::vector<std::string>& names) {
  size_t first = path_template.size();
  for (const std::string& name : names) {
    // find gives npos for an absent name, so min keeps the earliest found; with no variable found,
    // first stays the size, and the template's last '/' splits it.
    if (!name.empty()) first = std::min(first, path_template.find(name));
  }
  // A variable at position 0 leaves no room for a folder; rfind from first - 1 finds the slash
  // before the variable: "a/b/{n}.txt" has first 4, slash 3, folder "a/b".
  const size_t slash = first == 0 ? std::string_view::npos : path_template.rfind('/', first - 1);
  if (slash == std::string_view::npos) return {".", std::string(path_template)};
  // A slash at 0 ("/{n}.txt") keeps the root as "/" rather than an empty folder.
  return {slash == 0 ? "/" : std::string(path_template.substr(0, slash)), std::string(path_template.substr(slash + 1))};
}

NameCheck CheckFileName(std::string_view name, const std::vector<std::string_view>& values,
                        const std::vector<bool>& fills) {
  for (size_t v = 0; v < values.size(); ++v) {
    if (fills[v] && values[v].find('/') != std::string_view::npos) return {NameProblem::SlashInValue, v};
  }
  if (name.empty()) return {NameProblem::Empty, 0};
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return {NameProblem::ControlCharacter, 0};
  }
  size_t from = 0;
  for (;;) {
    // Each pass takes the part up to the next '/' or the end, so a leading '/', a trailing '/' or
    // "a//b" each yield an empty part, refused as EmptyPart: "a/" gives "a", then "" at from 2.
    const size_t end = std::min(name.find('/', from), name.size());
    const std::string_view part = name.substr(from, end - from);
    if (part.empty()) return {NameProblem::EmptyPart, 0};
    if (part == "." || part == "..") return {NameProblem::DotPart, 0};
    if (part.size() > kNameMax) return {NameProblem::LongPart, 0};
    if (NameTheSystemReserves(part)) return {NameProblem::Reserved, 0};
    if (end == name.size()) break;
    from = end + 1;
  }
  return {};
}

}  // namespace plenwick::cli
