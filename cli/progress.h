// Progress of a long run on standard error, as dd status=progress shows it:
// one line redrawn in place, four times a second, once the run has lasted a
// second: the items and bytes written, the rate, and, where the total is
// known, the percentage and the time left; cleared at the end.
//
// Shown when standard error is a terminal, or always with --progress; never
// with --no-progress. Add costs two additions and, every 64th call, a read
// of the coarse monotonic clock (a few nanoseconds, no system call), so a
// run does not slow down measurably (bench/table_runs.sh times both).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include "cli/options.h"

namespace plenwick::cli {

// Whether the job shows progress: --progress, --no-progress, or a terminal.
[[nodiscard]] bool ShowProgress(const Job& job);

class Progress {
 public:
  // `total_items` and `total_bytes`: UINT64_MAX where not known. A stream
  // counts bytes only; its items are told from them where both totals are
  // known.
  Progress(bool enabled, uint64_t total_items, uint64_t total_bytes = UINT64_MAX);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress() { Finish(); }

  void Add(uint64_t items, uint64_t bytes) {
    items_ += items;
    bytes_ += bytes;
    if (enabled_ && ++calls_ % 64 == 0) Tick();
  }
  // For a stream: the bytes only; the items follow from them where the
  // totals are known.
  void AddBytes(uint64_t bytes) {
    bytes_ += bytes;
    if (enabled_) Tick();
  }
  // Clears the line, if one was drawn.
  void Finish();

 private:
  void Tick();
  void Draw(double now);

  bool enabled_;
  uint64_t total_items_;
  uint64_t total_bytes_;
  uint64_t items_ = 0;
  uint64_t bytes_ = 0;
  uint64_t calls_ = 0;
  double start_ = 0;
  double next_draw_ = 0;
  bool drawn_ = false;
};

}  // namespace plenwick::cli
