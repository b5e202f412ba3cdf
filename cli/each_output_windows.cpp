// The Windows FolderWriter of each_output.h.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cwchar>
#include <utility>

#include "cli/each_output.h"
#include "textfile/windows_text.h"
#include "textfile/write_all.h"

namespace plenwick::cli {
namespace {

// The temporary file being written, for the console control handler.
wchar_t g_pending[32768];
// Raised before CreateFileW can make the temporary and lowered only after it is renamed or
// deleted, so no moment exists when the temporary is on disk and the flag is down. It is atomic
// because the console control handler runs on its own thread and reads it there.
std::atomic<bool> g_pending_set{false};

// What is at `path`, without following a link at its end.
enum class Kind { Missing, Folder, File, Link, Other };
// GetFileAttributesW reports a final link itself, not its target. A failed read yields Missing or
// Other, and stores the Windows error in *error when a pointer is given.
Kind KindOf(const std::wstring& path, DWORD* error = nullptr) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    if (error != nullptr) *error = code;
    // Only the two not-found codes mean Missing; access denied, for example, gives Other, so
    // callers report it rather than try to create the path.
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? Kind::Missing : Kind::Other;
  }
  // The reparse test must come before the folder test: a link or junction to a folder carries both
  // bits and has to count as Link.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Kind::Link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Kind::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return Kind::Other;
  return Kind::File;
}

// A folder held open, the link at its end not followed, so it is neither
// removed nor moved while held; -1 when it cannot be opened.
int HoldFolder(const std::wstring& path) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory at all, and
  // FILE_FLAG_OPEN_REPARSE_POINT opens a final link itself. The share mode leaves out
  // FILE_SHARE_DELETE, which keeps the folder from being deleted or renamed while the handle
  // lives.
  const HANDLE handle =
      ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return -1;
  // On success the CRT descriptor owns the handle, so a later _close releases both; on failure the
  // handle is still unowned and must be closed here.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

// Every '/' becomes '\\' so Win32 path calls see native separators; the conversion's result is
// ignored.
std::wstring Wide(std::string_view utf8) {
  std::wstring wide;
  (void)WideFromUtf8(utf8, &wide);  // the names were checked as UTF-8
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
  return wide;
}

// A backslash is added only between a non-empty folder and the name, and not after a trailing '\\'
// or ':'. So "C:" + "a" gives the drive-relative "C:a", "" + "a" gives "a", and an empty name
// gives the folder with one trailing backslash, which Write uses as a prefix for its temporary.
std::wstring Join(const std::wstring& folder, std::string_view name) {
  std::wstring path = folder;
  if (!path.empty() && path.back() != L'\\' && path.back() != L':') path += L'\\';
  return path + Wide(name);
}

// Walks the folders of `folder` (a relative name's folder part) from `base`,
// creating the missing ones when `create`. 0, or the errno: ELOOP for a
// link on the way, ENOTDIR for something else than a folder, ENOENT for a
// missing one when not `create`.
int WalkFolders(const std::wstring& base, std::string_view folder, bool create, std::wstring* reached) {
  std::wstring at = base;
  size_t from = 0;
  for (;;) {
    // Each pass takes the part up to the next '/', or the rest. For "a/b" it checks base\a, then
    // base\a\b, and stops once end reaches folder.size().
    const size_t end = std::min(folder.find('/', from), folder.size());
    at = Join(at, folder.substr(from, end - from));
    Kind kind = KindOf(at);
    if (kind == Kind::Missing && create) {
      // ERROR_ALREADY_EXISTS is accepted because the folder may appear between KindOf and
      // CreateDirectoryW. The kind is read again afterwards, so a file or link made there is still
      // refused.
      if (::CreateDirectoryW(at.c_str(), nullptr) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return ErrnoOf(::GetLastError());
      }
      kind = KindOf(at);
    }
    if (kind == Kind::Missing) return ENOENT;
    if (kind == Kind::Link) return ELOOP;
    if (kind != Kind::Folder) return ENOTDIR;
    if (end == folder.size()) break;
    from = end + 1;
  }
  *reached = at;
  return 0;
}

}  // namespace

std::variant<FolderWriter, int> FolderWriter::Open(const std::string& path, bool create) {
  std::wstring wide;
  if (!WideFromUtf8(path, &wide)) return EILSEQ;
  if (KindOf(wide) == Kind::Missing && create) {
    // Made part by part, as mkdir -p does.
    for (size_t end = wide.find_first_of(L"\\/", 1);; end = wide.find_first_of(L"\\/", end + 1)) {
      const std::wstring made = wide.substr(0, end);
      if (!made.empty() && made.back() != L':' && ::CreateDirectoryW(made.c_str(), nullptr) == 0 &&
          ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return ErrnoOf(::GetLastError());
      }
      if (end == std::wstring::npos) break;
    }
  }
  DWORD code = 0;
  const Kind kind = KindOf(wide, &code);
  if (kind == Kind::Missing) return ENOENT;
  // Other with a code is a failed attribute read and is reported as that error; Other without one,
  // a device, falls through to ENOTDIR.
  if (kind == Kind::Other && code != 0) return ErrnoOf(code);
  if (kind != Kind::Folder && kind != Kind::Link) return ENOTDIR;
  // The folder named on the command line may be a link, as on POSIX.
  const HANDLE handle = ::CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ErrnoOf(::GetLastError());
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY);
  if (fd < 0) {
    ::CloseHandle(handle);
    return EMFILE;
  }
  // The writer now owns fd. path_ keeps the UTF-8 form, which later joins convert again with Wide.
  FolderWriter writer(fd);
  writer.path_ = path;
  return writer;
}

// std::exchange leaves -1 in the moved-from writer, so its destructor closes nothing.
FolderWriter::FolderWriter(FolderWriter&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      cached_fd_(std::exchange(other.cached_fd_, -1)),
      cached_(std::move(other.cached_)),
      next_temporary_(other.next_temporary_),
      path_(std::move(other.path_)) {}

FolderWriter::~FolderWriter() {
  if (cached_fd_ >= 0) ::_close(cached_fd_);
  if (fd_ >= 0) ::_close(fd_);
}

// A name without '/' uses the top folder. Otherwise the folder part ("a/b" for "a/b/x.txt") is
// walked and held, and one descriptor is cached under that string so consecutive items in one
// folder skip the walk. Errors come back negated to keep them apart from descriptors. Write checks
// only the sign; the held handle keeps the folder in place while the file is written by path.
int FolderWriter::FolderOf(std::string_view name, bool create) {
  const size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return fd_;
  const std::string_view folder = name.substr(0, slash);
  if (cached_fd_ >= 0 && folder == cached_) return cached_fd_;
  std::wstring reached;
  if (const int error = WalkFolders(Wide(path_), folder, create, &reached); error != 0) return -error;
  const int held = HoldFolder(reached);
  if (held < 0) return -ErrnoOf(::GetLastError());
  // The old descriptor is closed only once the new one is open, so a failure leaves the cache as
  // it was.
  if (cached_fd_ >= 0) ::_close(cached_fd_);
  cached_fd_ = held;
  cached_.assign(folder);
  return held;
}

// Looks without creating anything. WalkFolders with create false returns only ENOENT, ELOOP or
// ENOTDIR: a missing folder means nothing is there yet, and the other two mean something blocks
// the way.
FolderWriter::Found FolderWriter::Look(std::string_view name) const {
  const size_t slash = name.rfind('/');
  std::wstring folder = Wide(path_);
  if (slash != std::string_view::npos) {
    std::wstring reached;
    if (const int error = WalkFolders(folder, name.substr(0, slash), false, &reached); error != 0) {
      return error == ENOENT ? Found::Nothing : Found::BlockedFolder;
    }
    folder = reached;
  }
  switch (KindOf(Join(folder, slash == std::string_view::npos ? name : name.substr(slash + 1)))) {
    case Kind::Missing: return Found::Nothing;
    case Kind::File: return Found::RegularFile;
    // Folder, Link and Other all land here.
    default: return Found::NotRegular;
  }
}

int FolderWriter::Write(std::string_view name, std::string_view bytes, bool no_clobber) {
  if (const int folder = FolderOf(name, true); folder < 0) return -folder;
  const size_t slash = name.rfind('/');
  const std::wstring folder = slash == std::string_view::npos ? Wide(path_) : Join(Wide(path_), name.substr(0, slash));
  const std::wstring target = Join(folder, slash == std::string_view::npos ? name : name.substr(slash + 1));
  const Kind kind = KindOf(target);
  // --no-clobber is tested first, so with it anything already at the target gives EEXIST.
  if (kind != Kind::Missing && no_clobber) return EEXIST;
  if (kind == Kind::Folder) return EISDIR;
  // Other, a device or unreadable attributes, is reported as ELOOP.
  if (kind == Kind::Link || kind == Kind::Other) return ELOOP;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Up to 100 names of process id and counter are tried. CREATE_NEW fails with ERROR_FILE_EXISTS
  // on a taken name, which moves to the next number; any other error ends the write.
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    wchar_t temporary[64];
    std::swprintf(temporary, 64, L".plenwick-%lu-%lu", ::GetCurrentProcessId(), next_temporary_++);
    const std::wstring path = Join(folder, "") + temporary;
    // g_pending holds 32768 wide characters, terminator included.
    if (path.size() >= std::size(g_pending)) return ENAMETOOLONG;
    std::wmemcpy(g_pending, path.c_str(), path.size() + 1);
    g_pending_set = true;
    // FILE_SHARE_DELETE lets the control handler's DeleteFileW act on the temporary while this
    // handle is still open.
    handle = ::CreateFileW(g_pending, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      g_pending_set = false;
      if (::GetLastError() != ERROR_FILE_EXISTS) return ErrnoOf(::GetLastError());
    }
  }
  if (handle == INVALID_HANDLE_VALUE) return EEXIST;
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  // A close error is kept only when the write itself succeeded, so the first failure wins.
  int error = fd < 0 ? EMFILE : WriteAll(fd, bytes);
  if (fd < 0) {
    ::CloseHandle(handle);
  } else if (::_close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0) {
    // Without MOVEFILE_REPLACE_EXISTING the rename fails if a file appeared at the target after
    // the check, rather than overwriting it.
    const DWORD flags = no_clobber ? 0 : MOVEFILE_REPLACE_EXISTING;
    if (::MoveFileExW(g_pending, target.c_str(), flags) == 0) error = ErrnoOf(::GetLastError());
  }
  // Any failure removes the temporary before the flag is lowered.
  if (error != 0) ::DeleteFileW(g_pending);
  g_pending_set = false;
  return error;
}

int FolderWriter::Sync() const {
  // The volume of the folder, "\\.\C:", which only an administrator may open
  // for writing; for anyone else there is nothing to call.
  wchar_t full[MAX_PATH + 1];
  const DWORD length = ::GetFullPathNameW(Wide(path_).c_str(), MAX_PATH + 1, full, nullptr);
  // Only drive-letter paths are synced. A UNC path (full[1] is '\\') or one longer than MAX_PATH
  // returns 0 untouched. "C:\\out" gives the volume "\\\\.\\C:".
  if (length < 2 || length > MAX_PATH || full[1] != L':') return 0;
  const wchar_t volume[] = {L'\\', L'\\', L'.', L'\\', full[0], L':', L'\0'};
  const HANDLE handle =
      ::CreateFileW(volume, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  const int error = ::FlushFileBuffers(handle) != 0 ? 0 : ErrnoOf(::GetLastError());
  ::CloseHandle(handle);
  return error;
}

// exchange(false) lets only one caller delete the temporary, even if Write and the handler race.
void RemovePendingEachTemporary() noexcept {
  if (g_pending_set.exchange(false)) ::DeleteFileW(g_pending);
}

}  // namespace plenwick::cli
