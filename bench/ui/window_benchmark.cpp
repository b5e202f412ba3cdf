// Times Generate through the real main window, and keystrokes in the range
// fields and the kind and case switches with the result shown, and reports
// the process's peak memory. One size per run, so
// the peak belongs to that size:
//   window_benchmark 1000000 [template, default "No.{n}"]
// Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ui/window_bench_support.h"
#include "ui/main_window.h"
#include "ui/text_pane.h"
#include "ui/window_services.h"

using namespace plenwick::ui;
using plenwick::ui::bench::Editor;
using plenwick::ui::bench::SilentServices;
using plenwick::ui::bench::StatusMiB;

namespace {

double Millis(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// The process's user and system time so far, in ms, and its page faults.
struct Usage {
  double cpuMs;
  long faults;
};
Usage UsageNow() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return {ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_minflt + usage.ru_majflt};
}

struct Stats {
  double median;
  double worst;
};

// Each sample: one action, then whatever the event loop and painting need.
// The untimed setup runs before each sample.
template <typename Action, typename Setup = void (*)(int)>
Stats Sample(
    QWidget* window, int count, Action action, Setup setup = [](int) {}) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    setup(i);
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    action(i);
    QCoreApplication::processEvents();
    window->repaint();
    times.push_back(Millis(timer));
  }
  std::sort(times.begin(), times.end());
  return {times[times.size() / 2], times.back()};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString items = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("1000000");
  const QString templText = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("No.{n}");

  SilentServices services;
  CPlenwickDlg dlg(services);
  dlg.show();
  if (!QTest::qWaitForWindowExposed(&dlg)) return 1;
  auto* templ = dlg.findChild<TextPane*>("IDC_TEMPLATE");
  auto* result = dlg.findChild<TextPane*>("IDC_RESULT");
  auto* start = dlg.findChild<QLineEdit*>("IDC_START");
  QTest::keyClicks(Editor(templ), templText);
  QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_VARIABLE"), "{n}");
  QTest::keyClicks(start, "1");
  QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_END"), items);
  QCoreApplication::processEvents();
  const double before = StatusMiB("VmHWM:");

  const Usage usageBefore = UsageNow();
  QElapsedTimer timer;
  timer.start();
  QTest::mouseClick(dlg.findChild<QPushButton*>("IDC_GENERATE"), Qt::LeftButton);
  QCoreApplication::processEvents();
  dlg.repaint();
  const double generateMs = Millis(timer);
  const Usage usageAfter = UsageNow();
  const long lines = Editor(result)->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);

  start->setFocus();
  const Stats key = Sample(&dlg, 21, [&](int i) { QTest::keyClick(start, char('0' + i % 10)); });
  // What a range-field filter does on every keystroke.
  const Stats exchange = Sample(&dlg, 21, [&](int) {
    dlg.ReadForm();
    dlg.WriteForm();
  });

  // The kind switch empties both range fields (each runs its filter) and
  // rearranges the controls; both fields hold text before each click.
  auto* end = dlg.findChild<QLineEdit*>("IDC_END");
  auto* letters = dlg.findChild<QRadioButton*>("IDC_KIND_LETTERS");
  auto* digits = dlg.findChild<QRadioButton*>("IDC_KIND_DIGITS");
  const Stats kindSwitch = Sample(
      &dlg, 21, [&](int i) { QTest::mouseClick(i % 2 ? digits : letters, Qt::LeftButton); },
      [&](int i) {
        QTest::keyClicks(start, i % 2 ? "AB" : "12");
        QTest::keyClicks(end, i % 2 ? "CD" : "34");
      });
  QTest::mouseClick(letters, Qt::LeftButton);
  start->setFocus();
  // Letters with capitals selected: a small letter is re-cased (the field is
  // set and its filter runs again, nested), a digit restores the field.
  const Stats recasedKey = Sample(&dlg, 21, [&](int) { QTest::keyClick(start, 'a'); });
  const Stats rejectedKey = Sample(&dlg, 21, [&](int) { QTest::keyClick(start, '1'); });
  QTest::keyClicks(end, "B");
  auto* letterCase = dlg.findChild<QComboBox*>("IDC_LETTER_CASE");
  const Stats caseSwitch = Sample(&dlg, 21, [&](int i) { letterCase->setCurrentIndex(i % 2 ? 0 : 1); });
  QTest::mouseClick(digits, Qt::LeftButton);
  result->setFocus();
  QTest::keyClick(Editor(result), Qt::Key_End, Qt::ControlModifier);
  const Stats paneKey = Sample(&dlg, 21, [&](int) { QTest::keyClick(Editor(result), Qt::Key_X); });

  const double peakShown = StatusMiB("VmHWM:");
  // After the hand edits above, the next exchange reads the pane back
  // (lazily); making the result field's UTF-16 copy is the window's worst
  // case for memory, which the size bound is set by.
  timer.restart();
  dlg.ReadForm();
  const double readBackMs = Millis(timer);
  timer.restart();
  const size_t fieldUnits = dlg.ResultField().size();
  const double copyMs = Millis(timer);

  std::printf("items %s: %ld lines shown\n", qPrintable(items), lines);
  std::printf("  Generate, click to result shown: %.0f ms (CPU %.0f ms, %ld page faults)\n", generateMs,
              usageAfter.cpuMs - usageBefore.cpuMs, usageAfter.faults - usageBefore.faults);
  std::printf("  peak memory: %.0f MiB (%.0f MiB before Generate)\n", peakShown, before);
  std::printf("  keystroke in the start field: median %.1f ms, worst %.1f ms\n", key.median, key.worst);
  std::printf("  ReadForm + WriteForm: median %.1f ms, worst %.1f ms\n", exchange.median, exchange.worst);
  std::printf("  kind switch, both range fields filled: median %.1f ms, worst %.1f ms\n", kindSwitch.median,
              kindSwitch.worst);
  std::printf("  keystroke re-cased in the start field: median %.1f ms, worst %.1f ms\n", recasedKey.median,
              recasedKey.worst);
  std::printf("  keystroke rejected in the start field: median %.1f ms, worst %.1f ms\n", rejectedKey.median,
              rejectedKey.worst);
  std::printf("  letter-case switch: median %.1f ms, worst %.1f ms\n", caseSwitch.median, caseSwitch.worst);
  std::printf("  keystroke at the end of the result: median %.1f ms, worst %.1f ms\n", paneKey.median, paneKey.worst);
  std::printf("  ReadForm after hand edits in the result: %.1f ms\n", readBackMs);
  std::printf("  UTF-16 copy of the result field (%zu units): %.0f ms, peak memory then %.0f MiB\n", fieldUnits, copyMs,
              StatusMiB("VmHWM:"));
  std::fflush(stdout);
  services.AskYesNo(nullptr, {}, {});
  return 0;
}
