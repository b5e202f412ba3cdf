#include "ui/window_placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace plenwick::ui {

namespace {
constexpr int kPollMs = 20;
constexpr int kFrameWaitMs = 3000;
}  // namespace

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

void ScreenCentring::CheckFrame() {
  const QWindow* handle = m_window->windowHandle();
  if (handle && !handle->frameMargins().isNull()) {
    Centre();
    m_poll.stop();
  } else if (m_sinceShown.elapsed() > kFrameWaitMs) {
    m_poll.stop();  // no window manager, or one without frames
  }
}

void ScreenCentring::Centre() {
  QWindow* handle = m_window->windowHandle();
  if (!handle) return;
  const QMargins margins = handle->frameMargins();
  QRect frame(QPoint(), m_window->size().grownBy(margins));
  frame.moveCenter(m_window->screen()->availableGeometry().center());
  // The client's own position: window managers disagree on where a frame
  // position puts the frame (openbox adds the title bar twice).
  handle->setPosition(frame.topLeft() + QPoint(margins.left(), margins.top()));
}

}  // namespace plenwick::ui
