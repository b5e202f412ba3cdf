// The template cut at the occurrences of the variables' names, by the rule
// template_split.h gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/request.h"

namespace plenwick::internal {

// The template cut at the chosen occurrences: slots[i] sits between pieces[i]
// and pieces[i + 1].
struct Split {
  std::vector<std::string_view> pieces;
  std::vector<size_t> slots;  // variable index per slot
};

// Splits `text` at the occurrences of `names` (variable i's name is names[i]).
Split SplitTemplate(std::string_view text, const std::vector<std::string>& names);

// The names of the request's variables in UTF-8.
std::vector<std::string> NamesOf(const Request& r);

// The template as UTF-8, viewed where it lies or converted once.
class TemplateBytes {
 public:
  explicit TemplateBytes(const Request& r);
  TemplateBytes(const TemplateBytes&) = delete;  // viewed by the split
  TemplateBytes& operator=(const TemplateBytes&) = delete;
  std::string_view view() const { return view_; }

 private:
  std::string held_;
  std::string_view view_;
};

}  // namespace plenwick::internal
