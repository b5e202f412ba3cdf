// Opens a window centred on its screen with the window manager's frame, as
// a dialog without an owner opens. The frame's size is known only after the
// window manager has framed the window, which no event reports: the window
// is centred when it is shown, and again when its frame appears within the
// first three seconds (a window manager that starts late adopts it then).
#pragma once

#include <QElapsedTimer>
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
  QElapsedTimer m_sinceShown;
};

}  // namespace plenwick::ui
