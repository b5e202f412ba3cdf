/*
 * Tests, on POSIX, how InspectOutputTarget chooses a write strategy and final path for each kind
 * of thing found at a path, and how OutputFile writes through links, keeps mode and owner, refuses
 * unwritable files and leaves no temporary file. A fixture gives each test a scratch folder opened
 * to all users. When the suite runs as root, AsUnprivilegedUser can switch to the nobody ids and
 * still use that folder. The table test builds each case in its own numbered subfolder. It then
 * compares the strategy, the normalised final path and the exists flag, or, for a failing case,
 * the errno and the reported path.
 */
#include "textfile/output_target.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "tests/support/scratch_dir.h"

namespace plenwick {
namespace {

namespace fs = std::filesystem;

// Used both as a user id and a group id: the ids switched to by AsUnprivilegedUser and given to
// the file by chown when running as root.
constexpr uid_t kNobody = 65534;

using testing::ReadFile;
using testing::WriteFile;

// Root passes every permission check; for one scope it acts as nobody so a
// read-only file stops it as it stops a user.
class AsUnprivilegedUser {
 public:
  // Acts only when the effective user is root. The group is changed first because once the
  // effective user is no longer root, setegid to another group would be refused. active_ is true
  // only if both calls succeed.
  AsUnprivilegedUser() {
    if (::geteuid() != 0) return;
    active_ = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
  }
  // Restores in reverse order: the user must be root again before setegid(0) is allowed. The
  // (void)! discards results that are marked warn_unused_result.
  ~AsUnprivilegedUser() {
    if (!active_) return;
    (void)!::seteuid(0);
    (void)!::setegid(0);
  }
  AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
  AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

 private:
  bool active_ = false;
};

class OutputTargetTest : public ::testing::Test {
 protected:
  // An ASSERT in SetUp stops the test. perms::all is 0777; mkdtemp makes the folder 0700, and that
  // would keep nobody from creating files in it.
  void SetUp() override {
    ASSERT_FALSE(dir_.empty()) << "no scratch folder";
    fs::permissions(dir_, fs::perms::all);  // others may look and write when root acts as nobody
  }
  fs::path Path(const std::string& name) const { return dir_ / name; }
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  // scratch_ must be declared before dir_, because members are built in declaration order and dir_
  // copies scratch_'s path; reversing them would copy an empty path.
  plenwick::testing::ScratchDir scratch_{"plenwick-output"};
  fs::path dir_ = scratch_.path();
};

TEST_F(OutputTargetTest, DecidesByWhatIsThere) {
  const bool root = ::geteuid() == 0;
  const struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // given the scratch folder
    std::string path;                           // relative to it unless absolute
    std::optional<WriteStrategy> strategy;      // nullopt: an error
    // For error cases this field holds the errno as decimal text, which is compared with
    // std::to_string of the returned error.
    std::string finalPath;                      // or the expected errno, as text
    bool exists;
    // Only mknod of a character device needs root; such cases are skipped with a message
    // otherwise.
    bool needsRoot;
  } cases[] = {
      {"missing", [](const fs::path&) {}, "new.txt", WriteStrategy::ReplaceAtomically, "new.txt", false, false},
      {"regular file", [](const fs::path& d) { WriteFile(d / "a", "x"); }, "a", WriteStrategy::ReplaceAtomically, "a",
       true, false},
      {"hard-linked file",
       [](const fs::path& d) {
         WriteFile(d / "a", "x");
         fs::create_hard_link(d / "a", d / "b");
       },
       "b", WriteStrategy::WriteInPlace, "b", true, false},
      {"link to a file",
       [](const fs::path& d) {
         WriteFile(d / "a", "x");
         fs::create_symlink("a", d / "l");
       },
       "l", WriteStrategy::ReplaceAtomically, "a", true, false},
      {"chain of links, relative and absolute",
       [](const fs::path& d) {
         fs::create_directory(d / "sub");
         WriteFile(d / "sub" / "a", "x");
         // l1 is an absolute link to sub/l2, and l2 is a relative link that resolves against its
         // own folder, sub. The chain therefore ends at sub/a.
         fs::create_symlink(d / "sub" / "l2", d / "l1");
         fs::create_symlink("a", d / "sub" / "l2");
       },
       "l1", WriteStrategy::ReplaceAtomically, "sub/a", true, false},
      {"dangling link", [](const fs::path& d) { fs::create_symlink("later.txt", d / "l"); }, "l",
       WriteStrategy::ReplaceAtomically, "later.txt", false, false},
      {"link to a hard-linked file",
       [](const fs::path& d) {
         WriteFile(d / "a", "x");
         fs::create_hard_link(d / "a", d / "b");
         fs::create_symlink("b", d / "l");
       },
       "l", WriteStrategy::WriteInPlace, "b", true, false},
      {"FIFO", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "f").c_str(), 0644), 0); }, "f",
       WriteStrategy::WriteDirectly, "f", true, false},
      {"socket",
       [](const fs::path& d) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string name = (d / "s").string();
         // Strictly less, so the zero-initialised sun_path keeps a terminating zero after the
         // copy.
         ASSERT_LT(name.size(), sizeof(address.sun_path));
         name.copy(address.sun_path, name.size());
         // bind creates the socket file. Closing the descriptor leaves that file in place for the
         // inspection.
         ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
         ::close(s);
       },
       "s", WriteStrategy::WriteDirectly, "s", true, false},
      {"link to /dev/null", [](const fs::path& d) { fs::create_symlink("/dev/null", d / "l"); }, "l",
       WriteStrategy::WriteDirectly, "/dev/null", true, false},
      {"character device node",
       [](const fs::path& d) { ASSERT_EQ(::mknod((d / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); }, "null",
       WriteStrategy::WriteDirectly, "null", true, true},
      {"folder", [](const fs::path& d) { fs::create_directory(d / "sub"); }, "sub", std::nullopt,
       std::to_string(EISDIR), false, false},
      {"link to a folder", [](const fs::path& d) { fs::create_symlink(d, d / "l"); }, "l", std::nullopt,
       std::to_string(EISDIR), false, false},
      {"loop of links",
       [](const fs::path& d) {
         // Each link names the other, so resolution never ends; the case expects ELOOP.
         fs::create_symlink("l2", d / "l1");
         fs::create_symlink("l1", d / "l2");
       },
       "l1", std::nullopt, std::to_string(ELOOP), false, false},
      {"missing folder", [](const fs::path&) {}, "no/such/file", WriteStrategy::ReplaceAtomically, "no/such/file",
       false, false},
  };
  // Each case that runs gets its own subfolder named 0, 1, and so on, so cases reusing names like
  // "a" or "l" cannot collide. Skipped cases take no number.
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root) {
      std::printf("skipped '%s': making a device node needs root\n", c.name);
      continue;
    }
    const fs::path scratch = Path(std::to_string(index++));
    fs::create_directory(scratch);
    c.make(scratch);
    // Absolute paths such as /dev/null are kept as they are; all others are joined to the case's
    // subfolder.
    const auto absolute = [&](const std::string& p) { return p.front() == '/' ? p : (scratch / p).string(); };
    const std::variant<OutputTarget, FileError> result = InspectOutputTarget(absolute(c.path));
    if (!c.strategy) {
      ASSERT_TRUE(std::holds_alternative<FileError>(result));
      EXPECT_EQ(std::to_string(std::get<FileError>(result).error), c.finalPath);
      // The error must report the path as asked, not a path resolved through links.
      EXPECT_EQ(std::get<FileError>(result).path, absolute(c.path));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<OutputTarget>(result)) << std::strerror(std::get<FileError>(result).error);
    const OutputTarget& target = std::get<OutputTarget>(result);
    EXPECT_EQ(target.strategy, *c.strategy);
    // lexically_normal removes "." parts and redundant separators on both sides. It does not
    // follow links, so the final path itself must already be resolved.
    EXPECT_EQ(fs::path(target.finalPath).lexically_normal(), fs::path(absolute(c.finalPath)).lexically_normal());
    EXPECT_EQ(target.exists, c.exists);
  }
}

TEST_F(OutputTargetTest, RefusesAFileTheUserMayNotWrite) {
  WriteFile(Path("ro"), "kept");
  fs::permissions(Path("ro"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_symlink("ro", Path("link"));
  // The switch lasts until the test ends, so the final ReadFile also runs as nobody. ro is
  // readable by others, so that read works.
  const AsUnprivilegedUser user;
  for (const char* name : {"ro", "link"}) {
    SCOPED_TRACE(name);
    const std::variant<OutputFile, FileError> opened = OutputFile::Open(Path(name));
    ASSERT_TRUE(std::holds_alternative<FileError>(opened));
    EXPECT_EQ(std::get<FileError>(opened).error, EACCES);
    EXPECT_EQ(std::get<FileError>(opened).path, Path(name).string());
  }
  EXPECT_EQ(ReadFile(Path("ro")), "kept");
}

// What OutputFile leaves behind: the new text under every name that should
// see it, links still links, mode and owner kept, no temporary file.
TEST_F(OutputTargetTest, WritesThroughLinksAndKeepsTheFile) {
  WriteFile(Path("a"), "old");
  fs::create_symlink("a", Path("link"));
  WriteFile(Path("h1"), "old");
  fs::create_hard_link(Path("h1"), Path("h2"));
  ::chmod(Path("a").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(Path("a").c_str(), kNobody, kNobody), 0);
  }
  // A new file whose name is the longest a folder entry allows must still be created and
  // committed.
  const std::string long_name(NAME_MAX, 'n');
  const struct {
    const char* name;
    std::string path;
    std::string readBack;  // the name whose contents must be the new text
  } cases[] = {
      {"through a link", "link", "a"},
      {"hard link, seen by the other name", "h2", "h1"},
      {"new file with a name of NAME_MAX bytes", long_name, long_name},
  };
  // Counts a, link, h1 and h2, plus the long name that the third case creates. After the loop the
  // total must match exactly, which rules out a leftover temporary file.
  const size_t entries = Entries() + 1;  // plus the long name
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::variant<OutputFile, FileError> opened = OutputFile::Open(Path(c.path));
    ASSERT_TRUE(std::holds_alternative<OutputFile>(opened)) << std::strerror(std::get<FileError>(opened).error);
    OutputFile& file = std::get<OutputFile>(opened);
    ASSERT_EQ(::write(file.fd(), "new", 3), 3);
    const auto committed = file.Commit();
    ASSERT_TRUE(std::holds_alternative<std::monostate>(committed))
        << std::strerror(std::get<FileError>(committed).error);
    EXPECT_EQ(ReadFile(Path(c.readBack)), "new");
  }
  // The write through the link must replace a, not the link itself.
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  struct stat st {};
  ASSERT_EQ(::stat(Path("a").c_str(), &st), 0);
  // The 07777 mask also covers the setuid, setgid and sticky bits, so none may be added by the
  // replacement.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);
  }
  ASSERT_EQ(::stat(Path("h1").c_str(), &st), 0);
  // A count of 2 shows h1 and h2 still share one inode after writing through h2.
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(Entries(), entries) << "a temporary file was left behind";
}

// The OutputFile is destroyed at the end of the inner block without Commit. a must still read
// "old" and must be the only entry.
TEST_F(OutputTargetTest, AnAbandonedWriteLeavesTheTargetAsItWas) {
  WriteFile(Path("a"), "old");
  {
    std::variant<OutputFile, FileError> opened = OutputFile::Open(Path("a"));
    ASSERT_TRUE(std::holds_alternative<OutputFile>(opened));
    ASSERT_EQ(::write(std::get<OutputFile>(opened).fd(), "new", 3), 3);
  }
  EXPECT_EQ(ReadFile(Path("a")), "old");
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace plenwick
