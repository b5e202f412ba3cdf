// The tests' and benchmarks' access to the editor inside a text pane, for
// what only the editor shows: its messages, its viewport for mouse events,
// its keys and its accessible interface.
#pragma once

#include "ui/pane_editor.h"
#include "ui/text_pane.h"

namespace plenwick::ui {

class TextPaneTestApi {
 public:
  static PaneEditor* Editor(const TextPane* pane) { return pane->m_editor; }
};

}  // namespace plenwick::ui
