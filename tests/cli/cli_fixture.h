// The fixture of the end-to-end tests: a scratch folder for each test, and
// runs of the real plenwick-batch binary in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/batch_process.h"
#include "tests/support/scratch_dir.h"

namespace plenwick::testing {

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << "no scratch folder"; }

  pid_t Start(const std::vector<std::string>& args, std::optional<uid_t> user = std::nullopt,
              const std::string& input = "") {
    return StartBatch(dir_, args, input, user);
  }
  // Started with `in_child` run just before the program starts and under
  // `wrapper` (see StartBatch).
  pid_t StartWith(const std::vector<std::string>& args, const std::function<void()>& in_child,
                  const std::vector<std::string>& wrapper = {}) {
    return StartBatch(dir_, args, "", std::nullopt, nullptr, in_child, wrapper);
  }
  BatchRun Finish(pid_t pid) { return FinishBatch(dir_, pid); }
  BatchRun Run(const std::vector<std::string>& args, std::optional<uid_t> user = std::nullopt) {
    return RunBatch(dir_, args, "", user);
  }
  BatchRun Run(const std::vector<std::string>& args, const std::string& input) { return RunBatch(dir_, args, input); }
  // Whether `path` is one of the files that stand for the standard streams.
  static bool StreamFile(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    for (const char* stream : kStreamFiles) {
      if (name == stream) return true;
    }
    return false;
  }
  // Entries of the test's folder other than the standard streams' files.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    std::erase_if(names, [](const std::string& name) { return StreamFile(name); });
    return names;
  }

  ScratchDir scratch_{"plenwick-cli"};
  std::filesystem::path dir_ = scratch_.path();
};

// Whether `part` of the running test (a row of its table, or one check) is
// left out for the Windows program: tests/cli/windows_skips.txt names it as
// "Suite.Test/part" and says why. Whole tests are left out by name there.
inline bool SkippedUnderWine(const std::string& part) {
  if (!UnderWine()) return false;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name() + "/" + part;
  std::ifstream skips(PLENWICK_SOURCE_DIR "/tests/cli/windows_skips.txt");
  for (std::string line; std::getline(skips, line);) {
    if (line.rfind(name + "  ", 0) == 0) return true;
  }
  return false;
}

inline bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// For a run under strace: LeakSanitizer cannot work under a tracer, so a
// sanitized build leaves leak checks to the untraced runs.
inline void NoLeakCheckUnderTracer() {
  if (const char* options = std::getenv("ASAN_OPTIONS")) {
    ::setenv("ASAN_OPTIONS", (std::string(options) + ":detect_leaks=0").c_str(), 1);
  }
}

}  // namespace plenwick::testing
