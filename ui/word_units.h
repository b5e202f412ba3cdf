// Words for assistive technology, found as Qt's one-line fields find them:
// QTextBoundaryFinder's word boundaries, where a word starts or ends, make
// words, runs of blanks and runs of punctuation the units; a line break is a
// unit of its own. Qt's own answer for a line edit never returns at the end
// of a text that ends in a word (its search for the next boundary runs past
// the end and loops), which freezes the window: the panes and the fields
// answer from here instead.
#pragma once

#include <QStringView>

namespace plenwick::ui {

// A unit's place in a text: [start, end), or -1 and -1 for none.
struct TextSpan {
  int start = -1;
  int end = -1;
};

// The word unit at `offset` of `text` (step 0), or the one before (-1) or
// after (+1) it. An offset at the end of the text is in the last unit.
// Example: in "No.12, x", the unit at 4 is "12" [3, 5), the one before it
// "." [2, 3) and the one after it ", " [5, 7).
[[nodiscard]] TextSpan WordUnitNear(QStringView text, int offset, int step);

}  // namespace plenwick::ui
