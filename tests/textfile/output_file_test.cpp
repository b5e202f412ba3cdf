// OutputFile's rules that hold on every system: a file replaced whole or not
// at all, no temporary file left behind, a hard-linked file written in place,
// the null device written directly, a folder or a missing folder refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "textfile/output_target.h"
#include "textfile/write_all.h"

namespace {

namespace fs = std::filesystem;
using plenwick::testing::ReadFile;
using plenwick::testing::WriteFile;

#ifdef _WIN32
// The platform's null device; TheNullDeviceIsWrittenDirectly expects OutputFile::Open on this name
// to pick WriteStrategy::WriteDirectly.
const char* const kNullDevice = "NUL";
#else
const char* const kNullDevice = "/dev/null";
#endif

// Returns the sorted names of the folder's direct entries, so comparing with a literal vector does
// not depend on directory order. An empty result means nothing at all was left, not even a
// temporary file.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFileTest, ReplacesWholeOrNotAtAll) {
  // Each case runs in a fresh scratch folder, so a file left by one case cannot make another pass
  // or fail.
  const struct {
    const char* name;
    const char* old_text;  // nullptr: no file there
    // When false, WriteFailed(ENOSPC) is called in place of Commit, as a writer does when the disk
    // fills mid-write.
    bool commit;           // false: the write fails part-way
    const char* expected;
    // All four cases expect ReplaceAtomically, because the target is either missing or a regular
    // file with a single name.
    plenwick::WriteStrategy strategy;
  } cases[] = {
      {"a new file", nullptr, true, "new\n", plenwick::WriteStrategy::ReplaceAtomically},
      {"an existing file replaced", "old\n", true, "new\n", plenwick::WriteStrategy::ReplaceAtomically},
      {"a failed write keeps the old file", "old\n", false, "old\n", plenwick::WriteStrategy::ReplaceAtomically},
      {"a failed write leaves no new file", nullptr, false, nullptr, plenwick::WriteStrategy::ReplaceAtomically},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const plenwick::testing::ScratchDir scratch("plenwick-output-file");
    // An empty path would put the target at the relative name "out.txt" in the working folder.
    ASSERT_FALSE(scratch.path().empty());
    const fs::path target = scratch.path() / "out.txt";
    if (c.old_text != nullptr) WriteFile(target, c.old_text);
    std::variant<plenwick::OutputFile, plenwick::FileError> opened = plenwick::OutputFile::Open(target.string());
    // gtest evaluates the streamed message only when the assertion fails, so std::get<FileError>
    // runs only when the variant holds a FileError.
    ASSERT_TRUE(std::holds_alternative<plenwick::OutputFile>(opened)) << std::get<plenwick::FileError>(opened).error;
    plenwick::OutputFile& file = std::get<plenwick::OutputFile>(opened);
    EXPECT_EQ(file.strategy(), c.strategy);
    // The same bytes are written in every case, so the failed cases show that written bytes never
    // reach the target.
    ASSERT_EQ(plenwick::WriteAll(file.fd(), "new\n"), 0);
    if (c.commit) {
      const std::variant<std::monostate, plenwick::FileError> done = file.Commit();
      ASSERT_TRUE(std::holds_alternative<std::monostate>(done)) << std::get<plenwick::FileError>(done).error;
    } else {
      // The test expects the FileError to carry the errno it was given, and expects it not to be
      // marked incomplete.
      const plenwick::FileError error = file.WriteFailed(ENOSPC);
      EXPECT_EQ(error.error, ENOSPC);
      EXPECT_FALSE(error.incomplete);
    }
    // A null expected text means the folder must be empty: no out.txt and no temporary file.
    if (c.expected == nullptr) {
      EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{});
    } else {
      EXPECT_EQ(ReadFile(target), c.expected);
      EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"out.txt"});  // no temporary file left
    }
  }
}

// The inner block destroys the OutputFile without Commit or WriteFailed before the checks run. The
// old text must survive, and no temporary file may be left.
TEST(OutputFileTest, AnAbandonedFileLeavesNothingBehind) {
  const plenwick::testing::ScratchDir scratch("plenwick-output-file");
  const fs::path target = scratch.path() / "out.txt";
  WriteFile(target, "old\n");
  {
    std::variant<plenwick::OutputFile, plenwick::FileError> opened = plenwick::OutputFile::Open(target.string());
    ASSERT_TRUE(std::holds_alternative<plenwick::OutputFile>(opened));
    ASSERT_EQ(plenwick::WriteAll(std::get<plenwick::OutputFile>(opened).fd(), "partial"), 0);
  }
  EXPECT_EQ(ReadFile(target), "old\n");
  EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{"out.txt"});
}

// Replacing the file by rename would detach b.txt and leave it holding the old text. The test
// requires WriteInPlace, with both names reading the new text.
TEST(OutputFileTest, AHardLinkedFileIsWrittenInPlace) {
  const plenwick::testing::ScratchDir scratch("plenwick-output-file");
  const fs::path target = scratch.path() / "a.txt";
  const fs::path other = scratch.path() / "b.txt";
  WriteFile(target, "old text\n");
  fs::create_hard_link(target, other);
  std::variant<plenwick::OutputFile, plenwick::FileError> opened = plenwick::OutputFile::Open(target.string());
  ASSERT_TRUE(std::holds_alternative<plenwick::OutputFile>(opened));
  plenwick::OutputFile& file = std::get<plenwick::OutputFile>(opened);
  EXPECT_EQ(file.strategy(), plenwick::WriteStrategy::WriteInPlace);
  ASSERT_EQ(plenwick::WriteAll(file.fd(), "new\n"), 0);
  ASSERT_TRUE(std::holds_alternative<std::monostate>(file.Commit()));
  EXPECT_EQ(ReadFile(target), "new\n");
  EXPECT_EQ(ReadFile(other), "new\n");
}

TEST(OutputFileTest, TheNullDeviceIsWrittenDirectly) {
  std::variant<plenwick::OutputFile, plenwick::FileError> opened = plenwick::OutputFile::Open(kNullDevice);
  ASSERT_TRUE(std::holds_alternative<plenwick::OutputFile>(opened)) << std::get<plenwick::FileError>(opened).error;
  plenwick::OutputFile& file = std::get<plenwick::OutputFile>(opened);
  EXPECT_EQ(file.strategy(), plenwick::WriteStrategy::WriteDirectly);
  // 1 << 20 is 1048576 bytes. All of them must be accepted, and Commit must succeed even though
  // nothing is replaced.
  EXPECT_EQ(plenwick::WriteAll(file.fd(), std::string(1 << 20, 'x')), 0);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(file.Commit()));
}

// A folder as the target must give EISDIR. A path under a missing folder must give ENOENT. The
// scratch folder must stay empty, so neither attempt may create the missing folder or a temporary
// file.
TEST(OutputFileTest, RefusesAFolderAndAMissingFolder) {
  const plenwick::testing::ScratchDir scratch("plenwick-output-file");
  const std::variant<plenwick::OutputFile, plenwick::FileError> folder =
      plenwick::OutputFile::Open(scratch.path().string());
  ASSERT_TRUE(std::holds_alternative<plenwick::FileError>(folder));
  EXPECT_EQ(std::get<plenwick::FileError>(folder).error, EISDIR);

  const std::variant<plenwick::OutputFile, plenwick::FileError> missing =
      plenwick::OutputFile::Open((scratch.path() / "no-such-folder" / "out.txt").string());
  ASSERT_TRUE(std::holds_alternative<plenwick::FileError>(missing));
  EXPECT_EQ(std::get<plenwick::FileError>(missing).error, ENOENT);
  EXPECT_EQ(Names(scratch.path()), std::vector<std::string>{});
}

}  // namespace
