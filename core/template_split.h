// Where a template's variables occur. The template is split once, left to
// right, at non-overlapping, case-sensitive occurrences of the names, on
// whole characters; where several names start at one place the longest
// wins. Finding the names takes time linear in the template's length
// whatever the names.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/request.h"

namespace plenwick {

// For every variable, how many places of the template it fills under the
// splitting rule above (0: the name never occurs, or only inside a longer
// name's match). Empty when refused.
[[nodiscard]] std::vector<size_t> OccurrenceCounts(const Request& request);

// Whether `name` occurs in `text` (both UTF-8), in time linear in the text's
// length whatever the name. An empty name occurs nowhere.
[[nodiscard]] bool Contains(std::string_view text, std::string_view name);

}  // namespace plenwick
