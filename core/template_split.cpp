/*
 * Splits a template's UTF-8 text at the places its variables' names occur, counts how often each
 * variable fills a place, and tests whether a name occurs in a text. SplitTemplate collects every
 * occurrence of every name, sorts them by start with the longest first, and takes them left to
 * right, skipping any that start inside one already taken. TemplateBytes supplies the template as
 * UTF-8, converting and holding a copy only when no UTF-8 text was given.
 */
#include "core/template_split.h"

#include <algorithm>

#include "core/internal/name_search.h"
#include "core/internal/split.h"
#include "core/utf.h"

namespace plenwick {
namespace internal {

Split SplitTemplate(std::string_view text, const std::vector<std::string>& names) {
  struct Match {
    size_t at;
    size_t length;
    size_t variable;
  };
  std::vector<Match> matches;
  for (size_t v = 0; v < names.size(); ++v) {
    // Every occurrence: one that overlaps another name's may still be taken.
    const auto add = [&](size_t at) { matches.push_back({at, names[v].size(), v}); };
    ForEachMatch(text, std::string_view(names[v]), add, Overlaps::Include);
  }
  // At one start the longest name comes first: in "abc" with names "a" and "ab", "ab" is taken,
  // from becomes 2, and "a" at 0 is skipped.
  std::sort(matches.begin(), matches.end(),
            [](const Match& a, const Match& b) { return a.at != b.at ? a.at < b.at : a.length > b.length; });
  Split split;
  size_t from = 0;
  for (const Match& m : matches) {
    if (m.at < from) continue;  // inside a match taken, or a shorter name at its place
    split.pieces.push_back(text.substr(from, m.at - from));
    split.slots.push_back(m.variable);
    from = m.at + m.length;
  }
  // The text after the last slot, so pieces always has one more entry than slots.
  split.pieces.push_back(text.substr(from));
  return split;
}

std::vector<std::string> NamesOf(const Request& r) {
  std::vector<std::string> names;
  for (const Variable& v : r.variables) names.push_back(Utf8FromUtf16(v.name));
  return names;
}

TemplateBytes::TemplateBytes(const Request& r) {
  if (!r.templateUtf8.empty()) {
    view_ = r.templateUtf8;
  } else {
    held_ = Utf8FromUtf16(r.templateText);
    view_ = held_;
  }
}

}  // namespace internal

std::vector<size_t> OccurrenceCounts(const Request& r) {
  // A request that Check flags gets no counts, not zeros.
  if (Check(r)) return {};
  std::vector<size_t> counts(r.variables.size(), 0);
  const internal::TemplateBytes bytes(r);
  for (const size_t v : internal::SplitTemplate(bytes.view(), internal::NamesOf(r)).slots) ++counts[v];
  return counts;
}

bool Contains(std::string_view text, std::string_view name) {
  bool found = false;
  internal::ForEachMatch(text, name, [&](size_t) { found = true; });
  return found;
}

}  // namespace plenwick
