/*
 * Collects every boundary of the text into one sorted, duplicate-free list. These are the word
 * finder's item starts and ends, the edges of each line break, 0 and the text's length. The unit
 * is then picked as the span between two neighbouring boundaries.
 */
#include "ui/word_units.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace plenwick::ui {

TextSpan WordUnitNear(QStringView text, int offset, int step) {
  if (text.isEmpty()) return {};
  std::vector<int> bounds{0};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.data(), static_cast<int>(text.size()));
  // Positions 0 and the text's size are added separately.
  for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
    if (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)) {
      bounds.push_back(static_cast<int>(at));
    }
  }
  // A line break is a unit of its own, as in the text's lines.
  for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1)) {
    // For CR LF the break's unit starts at the CR, so both characters form one unit.
    if (at > 0 && text[at - 1] == u'\r') bounds.push_back(static_cast<int>(at - 1));
    bounds.push_back(static_cast<int>(at + 1));
  }
  bounds.push_back(static_cast<int>(text.size()));
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  // The unit at the offset: [bounds[unit], bounds[unit + 1]).
  offset = std::clamp(offset, 0, static_cast<int>(text.size()));
  // Example: with offset 4 in "No.12, x", upper_bound finds bound 5, so the unit starts at 3.
  auto unit = static_cast<int>(std::upper_bound(bounds.begin(), bounds.end(), offset) - bounds.begin()) - 1;
  // An offset at the text's end would index past the last unit; the min pulls it back to the last
  // one.
  unit = std::min(unit, static_cast<int>(bounds.size()) - 2) + step;
  if (unit < 0 || unit + 1 >= static_cast<int>(bounds.size())) return {};
  const auto first = static_cast<size_t>(unit);
  return {bounds[first], bounds[first + 1]};
}

}  // namespace plenwick::ui
