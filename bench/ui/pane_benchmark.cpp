// Times what a user does with a big result in the real window: selecting,
// copying and pasting it, and typing in a very long line. One job per run, so
// the peak memory belongs to that job:
//   pane_benchmark select 10000000    "No.{n}" 1..N; select, copy, paste
//   pane_benchmark longline 1000000   "#{n}" 1..N joined by ", ": one line
//   pane_benchmark template 1000000   a template pane holding one line of N bytes
//   pane_benchmark accessible 10000000  "No.{n}" 1..N read through the
//                                     pane's accessible interface
// The long-line jobs show the line, then put the caret at its start, middle
// and end (the first display of each place) and type a key and a Backspace
// there.
// The selection job needs an X display (the primary selection exists only
// there): run it under xvfb-run; the others run offscreen unless
// QT_QPA_PLATFORM says otherwise. run_pane_benchmark.sh runs all three.
// Editor settings to try may follow the size, applied to both panes before
// the job: caret-period=0, layout-cache=0..3, position-cache=N, phases=0..2,
// buffered-draw=0|1, idle-styling=0..3, wrap=0..3 (template pane).
// A helper mode reads the primary selection as another program does:
//   pane_benchmark read-primary
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/ui/window_bench_support.h"
#include "ui/main_window.h"
#include "ui/text_pane.h"

using namespace plenwick::ui;
using plenwick::ui::bench::Editor;
using plenwick::ui::bench::SilentServices;
using plenwick::ui::bench::StatusMiB;

namespace {

using Sci = QsciScintillaBase;

double PeakMiB() { return StatusMiB("VmHWM:"); }
double NowMiB() { return StatusMiB("VmRSS:"); }

// User and system CPU time of this process, in seconds.
double CpuSeconds() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One action, then the events and the repaint it causes; in milliseconds.
template <typename Action>
double Time(QWidget* window, Action action) {
  QCoreApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  action();
  QCoreApplication::processEvents();
  window->repaint();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Median and worst of `count` samples.
template <typename Action>
void Report(const char* what, QWidget* window, int count, Action action) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) times.push_back(Time(window, action));
  std::sort(times.begin(), times.end());
  std::printf("  %s: median %.1f ms, worst %.1f ms (%d samples)\n", what, times[times.size() / 2], times.back(), count);
}

void ReportOnce(const char* what, double ms) {
  std::printf("  %s: %.0f ms, memory now %.0f MiB, peak %.0f MiB\n", what, ms, NowMiB(), PeakMiB());
  std::fflush(stdout);
}

// Share of one core the idle window uses over `ms`, after a second for the
// work that follows the last action.
double IdleCpu(int ms) {
  QTest::qWait(1000);
  const double before = CpuSeconds();
  QTest::qWait(ms);
  return (CpuSeconds() - before) / (ms / 1000.0) * 100.0;
}

struct Window {
  SilentServices services;
  CPlenwickDlg dlg{services};
  TextPane* templ = dlg.findChild<TextPane*>("IDC_TEMPLATE");
  TextPane* result = dlg.findChild<TextPane*>("IDC_RESULT");

  bool Show() {
    dlg.show();
    dlg.activateWindow();
    return QTest::qWaitForWindowActive(&dlg);
  }
  // Fills the form and clicks Generate; the time from click to result shown.
  double Generate(const QString& templText, const QString& items, const QString& separator) {
    QTest::keyClicks(Editor(templ), templText);
    QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_VARIABLE"), "{n}");
    QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_START"), "1");
    QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_END"), items);
    if (!separator.isEmpty()) {
      QTest::mouseClick(dlg.findChild<QRadioButton*>("IDC_SEP_CUSTOM"), Qt::LeftButton);
      QTest::keyClicks(dlg.findChild<QLineEdit*>("IDC_SEPARATOR"), separator);
    }
    QElapsedTimer click;
    const double total = Time(&dlg, [&] {
      click.start();
      QTest::mouseClick(dlg.findChild<QPushButton*>("IDC_GENERATE"), Qt::LeftButton);
      clickMs = static_cast<double>(click.nsecsElapsed()) / 1e6;
    });
    return total;
  }
  double clickMs = 0;  // of the last Generate, until the click's handler returned
};

void Key(TextPane* pane, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(Editor(pane), key, modifiers);
}

int Select(Window& w, const QString& items) {
  std::printf("select: \"No.{n}\" 1..%s\n", qPrintable(items));
  ReportOnce("Generate", w.Generate("No.{n}", items, {}));
  TextPane* pane = w.result;
  pane->setFocus();
  const long length = Editor(pane)->SendScintilla(Sci::SCI_GETLENGTH);
  ReportOnce("Ctrl+A", Time(&w.dlg, [&] { Key(pane, Qt::Key_A, Qt::ControlModifier); }));
  Report("Shift+Up with all selected", &w.dlg, 5, [&] { Key(pane, Qt::Key_Up, Qt::ShiftModifier); });
  Report("Shift+Down with all selected", &w.dlg, 5, [&] { Key(pane, Qt::Key_Down, Qt::ShiftModifier); });
  Key(pane, Qt::Key_Home, Qt::ControlModifier);
  ReportOnce("Shift+Ctrl+End from the top",
             Time(&w.dlg, [&] { Key(pane, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier); }));
  Report("Shift+Left with all selected", &w.dlg, 5, [&] { Key(pane, Qt::Key_Left, Qt::ShiftModifier); });
  // A shift+click half way down the document, with the selection from the top.
  Key(pane, Qt::Key_Home, Qt::ControlModifier);
  Editor(pane)->SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE,
                              static_cast<unsigned long>(Editor(pane)->SendScintilla(Sci::SCI_GETLINECOUNT) / 2));
  ReportOnce("Shift+click half way down", Time(&w.dlg, [&] {
               QTest::mouseClick(Editor(pane)->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 20));
             }));
  Key(pane, Qt::Key_A, Qt::ControlModifier);

  QClipboard* clipboard = QApplication::clipboard();
  if (clipboard->supportsSelection()) {
    // Another program asking for the primary selection.
    QProcess reader;
    QEventLoop loop;
    QObject::connect(&reader, &QProcess::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    reader.start(QCoreApplication::applicationFilePath(), {QStringLiteral("read-primary")});
    loop.exec();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::printf("  another program reads the primary selection: %s", reader.readAllStandardOutput().constData());
    ReportOnce("  (time including its start-up)", ms);
  } else {
    std::printf("  no primary selection on this platform\n");
  }

  ReportOnce("Ctrl+C", Time(&w.dlg, [&] { Key(pane, Qt::Key_C, Qt::ControlModifier); }));
  const QMimeData* copied = clipboard->mimeData();
  std::printf("  clipboard holds %lld bytes of UTF-8 (pane %ld)\n",
              static_cast<long long>(copied ? copied->data(QStringLiteral("text/plain")).size() : -1), length);
  ReportOnce("Ctrl+V over the whole selection", Time(&w.dlg, [&] { Key(pane, Qt::Key_V, Qt::ControlModifier); }));
  ReportOnce("Ctrl+Z", Time(&w.dlg, [&] { Key(pane, Qt::Key_Z, Qt::ControlModifier); }));
  std::printf("  pane length after paste and undo: %ld\n",
              static_cast<long>(Editor(pane)->SendScintilla(Sci::SCI_GETLENGTH)));
  ReportOnce("Ctrl+End, Ctrl+V at the end", Time(&w.dlg, [&] {
               Key(pane, Qt::Key_End, Qt::ControlModifier);
               Key(pane, Qt::Key_V, Qt::ControlModifier);
             }));
  Key(pane, Qt::Key_Home, Qt::ControlModifier);
  ReportOnce("after the selection is gone", Time(&w.dlg, [] { QTest::qWait(300); }));
  return 0;
}

// Puts the caret at `where` of the pane's text (0 the start, 1 the end),
// scrolled into view; the time of that first display of the place.
double GoTo(Window& w, TextPane* pane, double where) {
  const auto length = static_cast<double>(Editor(pane)->SendScintilla(Sci::SCI_GETLENGTH));
  const auto position = static_cast<unsigned long>(length * where);
  return Time(&w.dlg, [&] {
    Editor(pane)->SendScintilla(Sci::SCI_GOTOPOS, position);
    Editor(pane)->SendScintilla(Sci::SCI_SCROLLCARET);
  });
}

// A typed character and a Backspace at the start, middle and end of the
// pane's text.
void TypeAlong(Window& w, TextPane* pane, int samples) {
  const std::pair<const char*, double> places[] = {{"start", 0.0}, {"middle", 0.5}, {"end", 1.0}};
  for (const auto& [name, where] : places) {
    std::printf("  caret to the %s, shown: %.1f ms\n", name, GoTo(w, pane, where));
    Report((std::string("keystroke at the ") + name).c_str(), &w.dlg, samples, [&] { Key(pane, Qt::Key_X); });
    Report((std::string("Backspace at the ") + name).c_str(), &w.dlg, samples, [&] { Key(pane, Qt::Key_Backspace); });
  }
}

int LongLine(Window& w, const QString& items) {
  std::printf("longline: \"#{n}\" 1..%s joined by \", \"\n", qPrintable(items));
  ReportOnce("Generate", w.Generate("#{n}", items, QStringLiteral(", ")));
  std::printf("  of which until the handler returned (under the busy cursor): %.0f ms\n", w.clickMs);
  TextPane* pane = w.result;
  std::printf("  %ld editor line(s), %ld bytes\n",
              static_cast<long>(Editor(pane)->SendScintilla(Sci::SCI_GETLINECOUNT)),
              static_cast<long>(Editor(pane)->SendScintilla(Sci::SCI_GETLENGTH)));
  pane->setFocus();
  std::printf("  idle window, caret at the start of the line: %.0f %% CPU\n", IdleCpu(3000));
  TypeAlong(w, pane, 3);
  std::printf("  idle window, caret at the end of the line: %.0f %% CPU\n", IdleCpu(3000));
  ReportOnce("done", 0);
  return 0;
}

// The result pane as assistive technology reads it through the pane's
// accessible interface (in-process; run_accessibility_benchmark.sh measures
// the same over the AT-SPI bus): building the line index when assistive
// technology becomes active, reading the last line, moving the caret, typing
// at the end, and the memory of the index.
int Accessible(Window& w, const QString& items) {
  ReportOnce("Generate", w.Generate("No.{n}", items, {}));
  ReportOnce("line index built (assistive technology on)", Time(&w.dlg, [] { QAccessible::setActive(true); }));
  QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(Editor(w.result))->textInterface();
  const int count = text->characterCount();
  Report("last line read", &w.dlg, 20, [&] {
    int start = 0;
    int end = 0;
    if (text->textAtOffset(count - 1, QAccessible::LineBoundary, &start, &end).isEmpty()) std::abort();
  });
  Report("caret to the middle and to the end", &w.dlg, 20, [&] {
    text->setCursorPosition(count / 2);
    text->setCursorPosition(count);
  });
  w.result->setFocus();
  Report("key typed at the end", &w.dlg, 20, [&] { QTest::keyClick(Editor(w.result), Qt::Key_Z); });
  ReportOnce("line index released (assistive technology off)", Time(&w.dlg, [] { QAccessible::setActive(false); }));
  return 0;
}

int Template(Window& w, const QString& bytes) {
  const long size = bytes.toLong();
  std::printf("template: one line of %ld bytes in the template pane (wraps)\n", size);
  std::u16string line;
  for (long i = 0; static_cast<long>(line.size()) < size; ++i)
    line += u"No." + QString::number(i).toStdU16String() + u", ";
  line.resize(static_cast<size_t>(size));
  TextPane* pane = w.templ;
  ReportOnce("shown", Time(&w.dlg, [&] { (void)pane->SetText(line); }));
  pane->setFocus();
  TypeAlong(w, pane, 3);
  std::printf("  idle window, caret in the line: %.0f %% CPU\n", IdleCpu(3000));
  ReportOnce("done", 0);
  return 0;
}

int ReadPrimary() {
  QElapsedTimer timer;
  timer.start();
  const QByteArray text = QApplication::clipboard()->text(QClipboard::Selection).toUtf8();
  std::printf("%lld bytes in %.0f ms\n", static_cast<long long>(text.size()),
              static_cast<double>(timer.nsecsElapsed()) / 1e6);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string job = argc > 1 ? argv[1] : "";
  if (job != "select" && job != "read-primary" && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  if (job == "read-primary") return ReadPrimary();
  const QString size = QString::fromLocal8Bit(argc > 2 ? argv[2] : "1000000");
  Window w;
  if (!w.Show()) return 1;
  std::printf("%s platform, peak memory before: %.0f MiB\n", qPrintable(QGuiApplication::platformName()), PeakMiB());
  for (int i = 3; i < argc; ++i) {
    const QStringList setting = QString::fromLocal8Bit(argv[i]).split(u'=');
    const std::map<QString, unsigned> messages = {{"caret-period", Sci::SCI_SETCARETPERIOD},
                                                  {"layout-cache", Sci::SCI_SETLAYOUTCACHE},
                                                  {"position-cache", Sci::SCI_SETPOSITIONCACHE},
                                                  {"phases", Sci::SCI_SETPHASESDRAW},
                                                  {"buffered-draw", Sci::SCI_SETBUFFEREDDRAW},
                                                  {"idle-styling", Sci::SCI_SETIDLESTYLING},
                                                  {"wrap", Sci::SCI_SETWRAPMODE}};
    const auto message = messages.find(setting.value(0));
    if (setting.size() != 2 || message == messages.end()) {
      std::fprintf(stderr, "unknown setting %s\n", argv[i]);
      return 2;
    }
    for (TextPane* pane : {w.templ, w.result}) {
      if (message->second == Sci::SCI_SETWRAPMODE && pane == w.result) continue;
      Editor(pane)->SendScintilla(message->second, setting[1].toULong());
    }
    std::printf("setting %s\n", argv[i]);
  }
  if (job == "select") return Select(w, size);
  if (job == "longline") return LongLine(w, size);
  if (job == "template") return Template(w, size);
  if (job == "accessible") return Accessible(w, size);
  std::fprintf(stderr, "usage: pane_benchmark select|longline|template|accessible SIZE\n");
  return 2;
}
