/*
 * Draws one progress line on standard error and erases it at the end. Add and AddBytes count; Tick
 * draws nothing until a second after program start, then at most once every quarter second. Draw
 * builds the line from the counts and whichever totals are known. Finish, also run by the
 * destructor, erases the line only if one was drawn.
 */
#include "cli/progress.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "cli/system.h"
#include "textfile/write_all.h"

namespace plenwick::cli {
namespace {

constexpr int kStandardError = 2;
constexpr double kFirstDraw = 1.0;  // seconds into the run
constexpr double kRedraw = 0.25;    // seconds between lines

double Now() { return MonotonicSeconds(); }

// "12.3 MB", in powers of 1000 as dd writes them.
std::string Bytes(double bytes) {
  const char* units[] = {"B", "kB", "MB", "GB", "TB"};
  int unit = 0;
  // Stops at TB, so larger counts print as many TB; 1234567 bytes gives 1.2 MB.
  while (bytes >= 1000 && unit < 4) {
    bytes /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

std::string Duration(double seconds) {
  // Rounded to whole seconds and split as h:mm:ss: 3725 seconds gives 1:02:05.
  const auto s = static_cast<long>(std::lround(seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return text;
}

// When the program started: a run counts from there, its inputs' opening
// and reading included.
const double kProgramStart = Now();

}  // namespace

bool ShowProgress(const Job& job) {
  if (job.progress) return *job.progress;
  return IsTerminal(kStandardError);
}

Progress::Progress(bool enabled, uint64_t total_items, uint64_t total_bytes)
    : enabled_(enabled), total_items_(total_items), total_bytes_(total_bytes) {
  if (enabled_) {
    // Time counts from program start, not from construction, so opening and reading inputs count
    // as part of the run.
    start_ = kProgramStart;
    next_draw_ = start_ + kFirstDraw;
  }
}

void Progress::Tick() {
  const double now = Now();
  if (now < next_draw_) return;
  next_draw_ = now + kRedraw;
  Draw(now);
}

void Progress::Draw(double now) {
  const double elapsed = now - start_;
  uint64_t items = items_;
  double done = -1;  // the part done, where known
  // Bytes give the fraction done when their total is known and nonzero; with no items counted, as
  // for a stream, items are estimated from it: 250 of 1000 bytes with 80 items in all shows 20
  // items.
  if (total_bytes_ != UINT64_MAX && total_bytes_ != 0) {
    done = static_cast<double>(bytes_) / static_cast<double>(total_bytes_);
    if (items == 0 && total_items_ != UINT64_MAX)
      items = static_cast<uint64_t>(done * static_cast<double>(total_items_));
  } else if (total_items_ != UINT64_MAX && total_items_ != 0) {
    done = static_cast<double>(items_) / static_cast<double>(total_items_);
  }
  std::string line = "\r";
  // The item count is left out only when none were counted and no total is known.
  if (items != 0 || total_items_ != UINT64_MAX) line += std::to_string(items) + " items, ";
  line += Bytes(static_cast<double>(bytes_)) + ", " + Bytes(static_cast<double>(bytes_) / elapsed) + "/s";
  if (done >= 0) {
    char percent[16];
    std::snprintf(percent, sizeof percent, ", %.0f%%", done * 100);
    line += percent;
    // Time left assumes the rate so far holds: 30 seconds at 25% done gives 90 seconds, 0:01:30;
    // at 0% no estimate is shown.
    if (done > 0) line += ", " + Duration(elapsed * (1 - done) / done) + " left";
  }
  // The escape erases the rest of the terminal line, so a shorter line leaves no trace of a longer
  // one.
  line += "\x1b[K";
  (void)WriteAll(kStandardError, line);
  drawn_ = true;
}

void Progress::Finish() {
  if (!drawn_) return;
  drawn_ = false;
  (void)WriteAll(kStandardError, "\r\x1b[K");
}

}  // namespace plenwick::cli
