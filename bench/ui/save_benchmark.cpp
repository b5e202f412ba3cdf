// Times the Save command through the real main window on a generated result
// and reports the memory the save needs beyond what the shown result holds:
//   save_benchmark [items, default 10000000] [folder, default /tmp] [one-line]
// With "one-line" the items are joined by ", " into one line, which the pane
// shows with display breaks that the save leaves out. The file is saved three times: new, over itself, and after a hand
// edit at the top of the result; in the locale's character set (run under LC_ALL=... to choose it). Runs under the
// offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "bench/ui/window_bench_support.h"
#include "textfile/text_encoding.h"
#include "ui/main_window.h"
#include "ui/text_pane.h"
#include "ui/window_services.h"

using namespace plenwick::ui;
using plenwick::ui::bench::Editor;

namespace {

class BenchServices final : public WindowServices {
 public:
  explicit BenchServices(QString path) : m_path(std::move(path)) {}
  void ShowMessage(QWidget*, const QString& text, const QString&, MessageIcon) override { lastMessage = text; }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
  std::optional<QString> AskSaveFileName(QWidget*, const QString&, const QString&, const QStringList&) override {
    return m_path;
  }
  QString lastMessage;

 private:
  QString m_path;
};

long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

double MiB(long kib) { return static_cast<double>(kib) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString items = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("10000000");
  const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
  const bool oneLine = argc > 3 && std::string(argv[3]) == "one-line";
  const QString path = QDir(folder).filePath(QStringLiteral("plenwick-save-benchmark.txt"));
  QFile::remove(path);

  BenchServices services(path);
  CPlenwickDlg dlg(services);
  dlg.show();
  if (!QTest::qWaitForWindowExposed(&dlg)) return 1;
  auto* result = dlg.findChild<TextPane*>("IDC_RESULT");
  QTest::keyClicks(Editor(dlg.findChild<TextPane*>("IDC_TEMPLATE")), "No.{n}");
  QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_VARIABLE"), "{n}");
  QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_START"), "1");
  QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_END"), items);
  if (oneLine) {
    QTest::mouseClick(dlg.findChild<QRadioButton*>("IDC_SEP_CUSTOM"), Qt::LeftButton);
    QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_SEPARATOR"), ", ");
  }
  QTest::mouseClick(dlg.findChild<QPushButton*>("IDC_GENERATE"), Qt::LeftButton);
  QCoreApplication::processEvents();
  const long lines = Editor(result)->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
  const long textBytes = Editor(result)->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  auto* save = dlg.findChild<QPushButton*>("IDC_SAVE");

  std::printf("items %s: %ld lines, %.1f MiB of text in the pane; charset %s; file %s\n", qPrintable(items), lines,
              static_cast<double>(textBytes) / 1048576.0, plenwick::LocaleCharset().c_str(), qPrintable(path));
  for (const char* run : {"new file", "over the same file", "after typing at the top of the result"}) {
    if (std::string(run).find("typing") != std::string::npos) {
      // The editor's gap moves to the caret; the save then closes it again.
      result->setFocus();
      QTest::keyClick(Editor(result), Qt::Key_Home, Qt::ControlModifier);
      QTest::keyClicks(Editor(result), "x");
    }
    QCoreApplication::processEvents();
    const long rss = StatusKiB("VmRSS");
    const bool reset = ResetPeak();
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(save, Qt::LeftButton);
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const long peak = StatusKiB("VmHWM");
    std::printf("  save, %s: %.0f ms, %lld bytes written, message \"%s\"\n", run, ms,
                static_cast<long long>(QFileInfo(path).size()), qPrintable(services.lastMessage));
    if (reset) {
      std::printf(
          "    memory: %.0f MiB resident before, peak %.0f MiB during the save: %.1f MiB more"
          " (%.1f%% of the text)\n",
          MiB(rss), MiB(peak), MiB(peak - rss),
          100.0 * static_cast<double>(peak - rss) * 1024.0 / static_cast<double>(textBytes));
    } else {
      std::printf("    memory: %.0f MiB resident before, process peak %.0f MiB (peak could not be reset)\n", MiB(rss),
                  MiB(peak));
    }
  }
  std::fflush(stdout);
  QFile::remove(path);
  return 0;
}
