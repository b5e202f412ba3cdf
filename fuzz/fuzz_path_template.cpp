// --output-each's path rules on arbitrary templates and values: a name
// CheckFileName accepts never leaves its folder (no absolute path, no empty,
// "." or ".." part, no control character, no '/' from a value), and the
// template splits into its folder and the rest without losing a byte.
//
// Input: NUL-separated fields: the template, then pairs of a variable's name
// and its value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/path_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      fields.emplace_back();
    } else {
      fields.back() += static_cast<char>(data[i]);
    }
  }
  const std::string& path_template = fields[0];
  std::vector<std::string> names;
  std::vector<std::string> values;
  for (size_t i = 1; i + 1 < fields.size(); i += 2) {
    names.push_back(fields[i]);
    values.push_back(fields[i + 1]);
  }

  const plenwick::cli::PathTemplate split = plenwick::cli::SplitPathTemplate(path_template, names);
  // Nothing lost: the folder, a '/' and the rest; or the rest alone when the
  // template names no folder ("."), or a '/' and the rest for the root.
  const bool whole = (split.folder == "." && split.nameTemplate == path_template) ||
                     split.folder + "/" + split.nameTemplate == path_template ||
                     (split.folder == "/" && "/" + split.nameTemplate == path_template);
  if (!whole) std::abort();
  // The rest holds no variable's first occurrence's folder: every variable
  // that occurs in the template occurs in the rest.
  for (const std::string& name : names) {
    if (!name.empty() && path_template.find(name) != std::string::npos &&
        split.nameTemplate.find(name) == std::string::npos) {
      std::abort();
    }
  }

  // The name: each variable's occurrences replaced in turn (enough for the
  // rules, which look at the result and at the values that fill it).
  std::string name = split.nameTemplate;
  std::vector<bool> fills(names.size(), false);
  std::vector<std::string_view> views;
  for (size_t v = 0; v < names.size(); ++v) {
    views.emplace_back(values[v]);
    if (names[v].empty()) continue;
    std::string out;
    size_t from = 0;
    for (size_t at; (at = name.find(names[v], from)) != std::string::npos; from = at + names[v].size()) {
      out.append(name, from, at - from).append(values[v]);
      fills[v] = true;
    }
    name = out + name.substr(from);
  }
  const plenwick::cli::NameCheck check = plenwick::cli::CheckFileName(name, views, fills);
  if (check.problem != plenwick::cli::NameProblem::None) return 0;
  if (name.empty() || name.front() == '/' || name.back() == '/') std::abort();
  for (size_t v = 0; v < names.size(); ++v) {
    if (fills[v] && values[v].find('/') != std::string::npos) std::abort();
  }
  size_t from = 0;
  for (;;) {
    const size_t end = std::min(name.find('/', from), name.size());
    const std::string_view part(name.data() + from, end - from);
    if (part.empty() || part == "." || part == ".." || part.size() > 255) std::abort();
    for (const char c : part) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
    if (end == name.size()) break;
    from = end + 1;
  }
  return 0;
}
