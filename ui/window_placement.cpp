#include "ui/window_placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace plenwick::ui {

namespace {
constexpr int kPollMs = 20;
constexpr int kFrameWaitMs = 10000;
}  // namespace

QRect PlaceFrame(const QSize& frame, const QRect& available) {
  QRect placed(QPoint(), frame);
  placed.moveCenter(available.center());
  if (frame.width() > available.width()) placed.moveLeft(available.left());
  if (frame.height() > available.height()) placed.moveTop(available.top());
  return placed;
}

ScreenCentring::ScreenCentring(QWidget* window) : QObject(window), m_window(window) {
  window->installEventFilter(this);
  m_poll.setInterval(kPollMs);
  connect(&m_poll, &QTimer::timeout, this, &ScreenCentring::CheckFrame);
}

bool ScreenCentring::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_window && event->type() == QEvent::Show && !m_sinceShown.isValid()) {
    m_sinceShown.start();
    Centre();
    m_poll.start();
  }
  return false;
}

// Margins read while the window manager is still framing the window may not
// be the frame's final ones; Qt reads them again when the frame changes. The
// window is centred again with each new reading that can be a frame's (none
// negative), until the wait ends.
void ScreenCentring::CheckFrame() {
  if (m_sinceShown.elapsed() > kFrameWaitMs) {
    m_poll.stop();
    return;
  }
  const QWindow* handle = m_window->windowHandle();
  if (!handle) return;
  const QMargins margins = handle->frameMargins();
  const bool plausible = margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0;
  if (plausible && margins != m_centredWith) Centre();
}

void ScreenCentring::Centre() {
  QWindow* handle = m_window->windowHandle();
  if (!handle) return;
  const QMargins margins = handle->frameMargins();
  m_centredWith = margins;
  const QRect frame = PlaceFrame(m_window->size().grownBy(margins), m_window->screen()->availableGeometry());
  // The client's own position: window managers disagree on where a frame
  // position puts the frame (openbox adds the title bar twice).
  handle->setPosition(frame.topLeft() + QPoint(margins.left(), margins.top()));
}

}  // namespace plenwick::ui
