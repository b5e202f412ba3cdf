// The wait cursor over the whole application while an object of this class
// lives, for work that may outlast a blink (a large Generate, a save). The
// previous cursor comes back on every way out of the scope; end the scope
// before showing a message box, so the box is not shown with it.
//   {
//     const BusyCursor busy;
//     WriteTheFile();
//   }
//   ShowTheOutcome();
#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace plenwick::ui {

class BusyCursor {
 public:
  BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace plenwick::ui
