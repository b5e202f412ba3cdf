// The odometer: the walk over the combinations of the variables' values, as
// nested loops (a product, the first variable slowest) or in lockstep (a zip),
// keeping the rendered item up to date as the values move.
#pragma once

#include <cstddef>
#include <vector>

#include "core/internal/counter.h"
#include "core/internal/cursor.h"
#include "core/internal/item_renderer.h"
#include "core/request.h"

namespace plenwick::internal {

enum class Moved { Nothing, Innermost, More };

// Moves to the next combination; Nothing after the last. In a product,
// only the variables from `first` on move: Nothing once they all ran out.
// Without an item (piece by piece), only the cursors move.
inline Moved Advance(Combination combination, std::vector<Cursor>& cursors, ItemRenderer* item, size_t first = 0) {
  bool resized = false;
  bool stale = false;  // the item must be rendered whole
  auto apply = [&](size_t v, int changed) {
    if (changed == kResized) {
      stale = stale || resized || item == nullptr || !item->Resize(v, cursors[v].kept());
      resized = true;
    } else if (!stale && changed != 0 && item != nullptr) {
      item->Patch(v, changed);
    }
  };
  if (combination == Combination::Zip) {
    for (Cursor& c : cursors) {
      if (!c.follows() && !c.HasNext()) return Moved::Nothing;
    }
    for (size_t v = 0; v < cursors.size(); ++v) apply(v, cursors[v].Step());
    if (stale && item != nullptr) item->Render();
    return Moved::More;
  }
  size_t v = cursors.size();
  for (;;) {
    if (v == first) return Moved::Nothing;
    --v;
    if (cursors[v].HasNext()) break;
  }
  // Inner variables that ran out start over, after v moved: a table's
  // other columns among them read the row its first column moved to.
  apply(v, cursors[v].Step());
  for (size_t inner = v + 1; inner < cursors.size(); ++inner) apply(inner, cursors[inner].Reset());
  if (stale && item != nullptr) item->Render();
  return v + 1 == cursors.size() && !resized ? Moved::Innermost : Moved::More;
}

}  // namespace plenwick::internal
