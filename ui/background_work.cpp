#include "ui/background_work.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <thread>

#include "ui/busy_cursor.h"
#include "ui/window_texts.h"

namespace plenwick::ui {
namespace {

const QString kCancelText = Text(texts::kCancel);

}  // namespace

void WaitForWork(QWidget* owner, const QString& label, std::atomic<bool>& cancel, const std::function<void()>& work) {
  QEventLoop loop;
  bool finished = false;  // read and written on this thread only
  QObject receiver;
  std::thread worker([&] {
    work();
    QMetaObject::invokeMethod(
        &receiver,
        [&] {
          finished = true;
          loop.quit();
        },
        Qt::QueuedConnection);
  });
  {
    const BusyCursor busy;
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);
    delay.start(kBusyBoxDelay);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (!finished) {
    QProgressDialog box(label, kCancelText, 0, 0, owner);
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setWindowModality(Qt::WindowModal);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setMinimumDuration(0);
    // Cancel hides the box; the work ends at its next check of the flag,
    // and until then the window still takes no input.
    QObject::connect(&box, &QProgressDialog::canceled, &loop, [&] {
      cancel = true;
      loop.quit();
    });
    box.show();
    while (!finished) loop.exec(box.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  }
  worker.join();
}

}  // namespace plenwick::ui
