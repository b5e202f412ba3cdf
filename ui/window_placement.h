// Opens a window centred on its screen with the window manager's frame, as
// a dialog without an owner opens. The frame's size is known only after the
// window manager has framed the window, which no event reports: the window
// is centred when it is shown, and again whenever the frame it is given
// changes within the first ten seconds (a window manager that starts late
// adopts it then).
#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QTimer>

class QWidget;

namespace plenwick::ui {

class ScreenCentring final : public QObject {
 public:
  // Watches `window`; a child of it.
  explicit ScreenCentring(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Centre();
  void CheckFrame();

  QWidget* m_window;
  QTimer m_poll;
  QMargins m_centredWith;  // the frame margins of the last centring
  QElapsedTimer m_sinceShown;
};

}  // namespace plenwick::ui
