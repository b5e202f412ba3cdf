// Work that may take long, such as a write to a pipe whose reader is slow,
// run on a worker thread while the window waits for it. The window takes no
// input meanwhile. A wait cursor shows at first; once the work has taken
// kBusyBoxDelay, a modal box with a busy indicator and a Cancel button
// (which sets the flag the work watches) shows instead, and the window is
// redrawn and answers assistive technology while it waits.
//   std::atomic<bool> cancel{false};
//   WaitForWork(window, label, cancel, [&] { outcome = Write(cancel); });
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

class QString;
class QWidget;

namespace plenwick::ui {

inline constexpr std::chrono::milliseconds kBusyBoxDelay{500};

// Runs `work` on a worker thread and returns once it has returned. `label`
// says in the box what is being waited for.
void WaitForWork(QWidget* owner, const QString& label, std::atomic<bool>& cancel, const std::function<void()>& work);

}  // namespace plenwick::ui
