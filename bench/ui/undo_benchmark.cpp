// The memory undo across Generates takes: generates the same range four
// times through the real main window, each result with a hand edit, so that
// the three earlier results stay for undo, then undoes back to the first and
// redoes forward again. Reports how many texts are kept for undo (the empty
// pane before the first Generate is one) and the process's peak memory after
// each step. One size per run, so the peak belongs to it:
//   undo_benchmark 10000000 [template, default "{n}"]
// Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cstdio>

#include "bench/ui/window_bench_support.h"
#include "ui/main_window.h"
#include "ui/text_pane.h"

using namespace plenwick::ui;
using plenwick::ui::bench::Editor;
using plenwick::ui::bench::SilentServices;
using plenwick::ui::bench::StatusMiB;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString items = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("10000000");
  const QString templText = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("{n}");

  SilentServices services;
  CPlenwickDlg dlg(services);
  dlg.show();
  if (!QTest::qWaitForWindowExposed(&dlg)) return 1;
  auto* result = dlg.findChild<TextPane*>("IDC_RESULT");
  QTest::keyClicks(Editor(dlg.findChild<TextPane*>("IDC_TEMPLATE")), templText);
  QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_VARIABLE"), "{n}");
  QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_START"), "1");
  QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_END"), items);
  QCoreApplication::processEvents();
  std::printf("items %s of \"%s\": peak memory before %.0f MiB\n", qPrintable(items), qPrintable(templText),
              StatusMiB("VmHWM:"));

  QElapsedTimer timer;
  for (int round = 1; round <= 4; ++round) {
    timer.start();
    QTest::mouseClick(dlg.findChild<QPushButton*>("IDC_GENERATE"), Qt::LeftButton);
    QCoreApplication::processEvents();
    const qint64 generateMs = timer.elapsed();
    result->setFocus();
    QTest::keyClick(Editor(result), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Editor(result), QStringLiteral(" edit %1").arg(round));
    std::printf(
        "  Generate %d (%lld ms, %llu bytes) and a hand edit: %zu texts kept for undo, peak %.0f MiB, now %.0f MiB\n",
        round, static_cast<long long>(generateMs), static_cast<unsigned long long>(result->Utf8Size()),
        result->KeptTexts(), StatusMiB("VmHWM:"), StatusMiB("VmRSS:"));
  }
  const int steps = 40;  // more than the edits and Generates to undo
  for (int step = 0; step < steps; ++step) QTest::keyClick(Editor(result), Qt::Key_Z, Qt::ControlModifier);
  std::printf("  %d x Ctrl+Z: pane holds %llu bytes, peak %.0f MiB\n", steps,
              static_cast<unsigned long long>(result->Utf8Size()), StatusMiB("VmHWM:"));
  for (int step = 0; step < 40; ++step) QTest::keyClick(Editor(result), Qt::Key_Y, Qt::ControlModifier);
  std::printf("  40 x Ctrl+Y: pane holds %llu bytes, peak %.0f MiB\n",
              static_cast<unsigned long long>(result->Utf8Size()), StatusMiB("VmHWM:"));
  std::fflush(stdout);
  return 0;
}
