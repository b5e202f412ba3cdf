// The Windows writer of output_target.h.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwctype>
#include <random>
#include <string>
#include <utility>

#include "textfile/output_target.h"
#include "textfile/windows_text.h"

namespace plenwick {
namespace {

int LastErrno() { return ErrnoOf(::GetLastError()); }

bool Wide(const std::string& utf8, std::wstring* out) { return WideFromUtf8(utf8, out); }

// NUL, CON, CONOUT$ (any case, with a colon or an extension, as the last part
// of a path), and every \\.\ path: devices, written directly.
bool IsDevice(const std::wstring& path) {
  if (path.rfind(L"\\\\.\\", 0) == 0) return true;
  const size_t slash = path.find_last_of(L"\\/:");
  // For "C:\dir\nul.txt" the last separator is the final backslash, so name is "nul.txt". It is
  // then cut at the dot to "nul" and uppercased to "NUL", which is a device.
  std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
  // A path ending in a colon leaves name empty, so the part before the colon is taken instead.
  // "NUL:" gives "NUL", while "C:" gives "C" and matches no device.
  if (name.empty() && slash != std::wstring::npos && path[slash] == L':') {
    // "NUL:" names the device; "C:" names a drive's current folder.
    const size_t before = path.find_last_of(L"\\/", slash);
    name = path.substr(before == std::wstring::npos ? 0 : before + 1,
                       slash - (before == std::wstring::npos ? 0 : before + 1));
  }
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.pop_back();
  std::transform(name.begin(), name.end(), name.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  return name == L"NUL" || name == L"CON" || name == L"CONOUT$";
}

// The folder part of a path, "." when there is none.
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  // With no slash, "C:file.txt" gives "C:", so the temporary lands in that drive's current folder;
  // "file.txt" gives ".".
  if (slash == std::wstring::npos) return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) : L".";
  // The trailing separator is kept: "a\b.txt" gives "a\".
  return path.substr(0, slash + 1);
}

// The temporary file's name, for a console control handler.
wchar_t pendingTemporary[32768];
// True while pendingTemporary names a file on disk that has not yet been renamed onto the target.
// It is atomic so a console control handler on another thread can read it.
std::atomic<bool> pendingNamed{false};
// Set by Commit once the output has reached its final path and read through OutputCommitted. Open
// clears it each time it creates a temporary.
std::atomic<bool> committed{false};

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// A CRT descriptor in binary mode for `handle`, which it then owns; -1 when
// none can be made (the handle is closed).
int DescriptorOf(HANDLE handle) {
  // On success the descriptor owns the handle, so _close later closes it. On failure nothing owns
  // the handle, so it is closed here.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
  if (fd < 0) ::CloseHandle(handle);
  return fd;
}

}  // namespace

// Devices and non-disk files get WriteDirectly, and disk files with several hard links get
// WriteInPlace. Other existing or missing files keep OutputTarget's default strategy.
std::variant<OutputTarget, FileError> InspectOutputTarget(const std::string& path) {
  auto fail = [&](int error) { return FileError{path, error, false, false, {}}; };
  std::wstring wide;
  // The conversion is checked first; an empty path converts to an empty string, so it reaches the
  // ENOENT check below.
  if (!Wide(path, &wide)) return fail(EILSEQ);
  if (path.empty()) return fail(ENOENT);
  OutputTarget target;
  target.finalPath = path;
  if (IsDevice(wide)) {
    target.strategy = WriteStrategy::WriteDirectly;
    target.exists = true;
    return target;
  }
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    // A missing file is not an error: the target goes back with exists left unset.
    if (code == ERROR_FILE_NOT_FOUND) return target;
    // A missing folder is for the temporary file to report, naming it.
    if (code == ERROR_PATH_NOT_FOUND) return target;
    return fail(ErrnoOf(code));
  }
  // Folders and read-only files are refused here, before anything is opened.
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(EISDIR);
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return fail(EACCES);
  target.exists = true;
  // Opened for its identity only: links followed, no access asked.
  const HANDLE file = ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Failing to open the file just for its identity fails the whole inspection.
  if (file == INVALID_HANDLE_VALUE) return fail(LastErrno());
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(file, &info) != 0;
  // GetFileType tells disk files from pipes and character devices reached through a name, and
  // those are written directly.
  const DWORD type = ::GetFileType(file);
  ::CloseHandle(file);
  if (!known) return fail(LastErrno());
  if (type != FILE_TYPE_DISK) {
    target.strategy = WriteStrategy::WriteDirectly;
    return target;
  }
  // The volume serial plus the 64-bit file index identify the file. For example, high 1 and low 2
  // give an inode of 0x100000002.
  target.device = info.dwVolumeSerialNumber;
  target.inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  // Renaming a new file over one name would detach it from its other links, so a multiply linked
  // file is truncated and rewritten instead.
  if (info.nNumberOfLinks > 1) target.strategy = WriteStrategy::WriteInPlace;
  return target;
}

// Windows keeps no owner or mode here; this always reports success (0).
int KeepOwnerAndMode(int, const OutputTarget&) { return 0; }

std::variant<OutputFile, FileError> OutputFile::Open(const std::string& path, OpenOptions options) {
  std::variant<OutputTarget, FileError> inspected = InspectOutputTarget(path);
  if (auto* error = std::get_if<FileError>(&inspected)) return std::move(*error);
  return Open(path, std::move(std::get<OutputTarget>(inspected)), options);
}

// The options are unused. Only a ReplaceAtomically target gets a temporary file.
std::variant<OutputFile, FileError> OutputFile::Open(const std::string& path, OutputTarget target, OpenOptions) {
  auto fail = [&](int error) { return FileError{path, error, false, false, {}}; };
  std::wstring wide;
  if (!Wide(target.finalPath, &wide)) return fail(EILSEQ);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (target.strategy != WriteStrategy::ReplaceAtomically) {
    // OPEN_EXISTING and TRUNCATE_EXISTING both fail on a missing file, so direct and in-place
    // writes never create the target.
    const DWORD disposition = target.strategy == WriteStrategy::WriteInPlace ? TRUNCATE_EXISTING : OPEN_EXISTING;
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_WRITE, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail(LastErrno());
    const int fd = DescriptorOf(handle);
    // DescriptorOf has already closed the handle, so only the error remains to report.
    if (fd < 0) return fail(EMFILE);
    const WriteStrategy strategy = target.strategy;
    return OutputFile(path, std::move(target), strategy, fd, -1, false);
  }
  const std::wstring folder = FolderOf(wide);
  // The generator is seeded once per process and shared by every later Open.
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    wchar_t name[32];
    // Names are ".plenwick-" plus six hex digits from the low 24 random bits, for example
    // ".plenwick-00a3f1".
    std::swprintf(name, 32, L".plenwick-%06llx", static_cast<unsigned long long>(random() & 0xFFFFFF));
    std::wstring temporary = folder;
    // A separator is added unless the folder ends in a slash or colon: "." becomes
    // ".\.plenwick-…", but "C:" gives "C:.plenwick-…".
    if (temporary.back() != L'\\' && temporary.back() != L'/' && temporary.back() != L':') temporary += L'\\';
    temporary += name;
    const HANDLE handle =
        ::CreateFileW(temporary.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = ::GetLastError();
      // CREATE_NEW reports a name clash as ERROR_FILE_EXISTS, so another name is drawn. A hundred
      // clashes end in EEXIST.
      if (code == ERROR_FILE_EXISTS) continue;
      FileError error = fail(ErrnoOf(code));
      // Any other failure carries the folder, naming where the temporary could not be made.
      error.folder = Utf8FromWide(folder);
      return error;
    }
    // The name is copied into the fixed array, clipped to leave room for the terminator, so a
    // handler can read it with no allocation.
    const size_t length = std::min(temporary.size(), std::size(pendingTemporary) - 1);
    std::wmemcpy(pendingTemporary, temporary.c_str(), length);
    pendingTemporary[length] = L'\0';
    // pendingNamed is raised only after the name is complete and terminated.
    pendingNamed = true;
    committed = false;
    const int fd = DescriptorOf(handle);
    if (fd < 0) {
      // The handle is already closed, so this deletes the empty temporary and clears pendingNamed.
      RemovePendingTemporaryFile();
      return fail(EMFILE);
    }
    return OutputFile(path, std::move(target), WriteStrategy::ReplaceAtomically, fd, -1, true);
  }
  return fail(EEXIST);
}

OutputFile::OutputFile(std::string path, OutputTarget target, WriteStrategy strategy, int fd, int folder_fd,
                       bool named_temporary)
    : path_(std::move(path)),
      target_(std::move(target)),
      strategy_(strategy),
      fd_(fd),
      folderFd_(folder_fd),
      namedTemporary_(named_temporary) {}

// The moved-from object is left with fd -1 and no temporary, so its destructor's Discard does
// nothing.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      strategy_(other.strategy_),
      fd_(std::exchange(other.fd_, -1)),
      folderFd_(std::exchange(other.folderFd_, -1)),
      namedTemporary_(std::exchange(other.namedTemporary_, false)) {}

OutputFile::~OutputFile() { Discard(); }

// Repeated calls do nothing more: fd_ becomes -1 and namedTemporary_ becomes false.
void OutputFile::Discard() noexcept {
  if (fd_ >= 0) ::_close(fd_);
  fd_ = -1;
  if (namedTemporary_) RemovePendingTemporaryFile();
  namedTemporary_ = false;
}

FileError OutputFile::Failure(int error) {
  // Read before Discard. Only an in-place write marks the error incomplete, because the target was
  // truncated at Open.
  const bool incomplete = strategy_ == WriteStrategy::WriteInPlace;
  Discard();
  return FileError{path_, error, incomplete, false, {}};
}

FileError OutputFile::WriteFailed(int error) { return Failure(error); }

std::variant<std::monostate, FileError> OutputFile::Commit() {
  // Devices are not flushed. Disk files are flushed before closing, so a replacement is on disk
  // before the rename.
  if (strategy_ != WriteStrategy::WriteDirectly && ::FlushFileBuffers(HandleOf(fd_)) == 0) {
    return Failure(LastErrno());
  }
  // fd_ is cleared before the close, so the Discard inside Failure cannot close it twice.
  if (::_close(std::exchange(fd_, -1)) != 0) return Failure(errno);
  // Direct and in-place writes are finished once the file is closed.
  if (strategy_ != WriteStrategy::ReplaceAtomically) {
    committed = true;
    return std::monostate{};
  }
  std::wstring target;
  if (!Wide(target_.finalPath, &target)) return Failure(EILSEQ);
  // The rename uses the name in pendingTemporary, which is module-wide state. If it fails,
  // Failure's Discard deletes the temporary and the target is left as it was.
  if (::MoveFileExW(pendingTemporary, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    return Failure(LastErrno());
  }
  // The temporary's name is now the target's, so the flags are cleared and no later Discard or
  // handler deletes it.
  pendingNamed = false;
  namedTemporary_ = false;
  committed = true;
  return std::monostate{};
}

void RemovePendingTemporaryFile() noexcept {
  // exchange lets only the first caller delete, even when a handler and a destructor both call.
  if (pendingNamed.exchange(false)) ::DeleteFileW(pendingTemporary);
}

bool OutputCommitted() noexcept { return committed; }

}  // namespace plenwick
