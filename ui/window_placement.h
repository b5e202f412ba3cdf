// Opens a window centred on its screen with the window manager's frame, as
// a dialog without an owner opens. The frame's size is known only after the
// window manager has framed the window, which no event reports: the window
// is centred when it is shown, and again whenever the frame it is given
// changes within the first ten seconds (a window manager that starts late
// adopts it then). A frame larger than the screen's available area keeps
// its title bar and left edge inside it (PlaceFrame()).
#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>

class QWidget;

namespace plenwick::ui {

// Where a frame of `frame` size goes on a screen whose available area is
// `available`: centred, but where it is wider or taller than that area, its
// left or top edge on the area's, so that the title bar and the window menu
// stay reachable. Example: PlaceFrame({600, 400}, {0, 0, 1280, 900}) is
// {340, 250, 600, 400}; PlaceFrame({1400, 1000}, {0, 30, 1280, 870}) is
// {0, 30, 1400, 1000}.
[[nodiscard]] QRect PlaceFrame(const QSize& frame, const QRect& available);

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
