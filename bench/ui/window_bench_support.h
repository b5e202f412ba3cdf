// Helpers shared by the window benchmarks: services that answer without a
// person, the process's memory as the system reports it, and the editor
// inside a text pane.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "tests/ui/text_pane_test_api.h"
#include "ui/window_services.h"

namespace plenwick::ui::bench {

// Messages go to stderr, questions are answered Yes, no file is chosen.
class SilentServices final : public WindowServices {
 public:
  void ShowMessage(QWidget*, const QString& text, const QString&, MessageIcon) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
  }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
  std::optional<QString> AskSaveFileName(QWidget*, const QString&, const QString&, const QStringList&) override {
    return std::nullopt;
  }
};

// The editor inside a text pane.
inline PaneEditor* Editor(const TextPane* pane) { return TextPaneTestApi::Editor(pane); }

// A field of /proc/self/status in MiB: "VmHWM:" (the peak) or "VmRSS:" (now);
// -1 when it is missing.
inline double StatusMiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
  }
  return -1;
}

}  // namespace plenwick::ui::bench
